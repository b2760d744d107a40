/*
 * Hands the parent to QTextEdit; myView starts out null.
 */
#include "editor/controls/NSMyTextView.h"

namespace zc {

NSMyTextView::NSMyTextView(QWidget* parent) : QTextEdit(parent) {}

} // namespace zc
