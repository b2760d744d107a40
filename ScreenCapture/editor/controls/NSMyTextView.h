#pragma once
// The text box in which text shapes are typed: the platform text editor
// that also knows the canvas it belongs to. It holds plain text in one font
// and one colour, as the text is committed: a paste brings in only the
// pasted text. Its content stays where it is typed (it never scrolls), and
// its insertion point is drawn in a colour of its own.
#include <QBasicTimer>
#include <QColor>
#include <QPointer>
#include <QTextEdit>

namespace zc {

class NSMyTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit NSMyTextView(QWidget* parent = nullptr);
    void setDrawView(QWidget* view) { myView = view; }

    void setInsertionPointColor(const QColor& colour);
    QColor insertionPointColor() const { return m_insertionPointColor; }
    // In points; 0 draws no insertion point.
    void setInsertionPointWidth(int width);

    QPointer<QWidget> myView;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void restartBlinking();
    QColor m_insertionPointColor = Qt::black;
    int m_insertionPointWidth = 1;
    bool m_insertionPointOn = false;
    QBasicTimer m_blink;
};

} // namespace zc
