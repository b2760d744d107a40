#pragma once
// The text-size pull-down: a button that shows its title (item 0 of its
// items) and drops a menu of the other items. Choosing an item selects it
// and sends the action (the `activated` signal); the title changes only
// when the owner sets it.
#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QStringList>

class QMenu;

namespace zc {

class NSMyPopUpButton : public QAbstractButton {
    Q_OBJECT
public:
    // `frame` in the parent's y-up coordinates.
    NSMyPopUpButton(const QRectF& frame, bool pullsDown, QWidget* parent = nullptr);

    void addItemWithTitle(const QString& title);
    int numberOfItems() const { return int(m_items.size()); }
    QString itemTitleAtIndex(int index) const;
    void selectItemAtIndex(int index);
    int indexOfSelectedItem() const { return m_selected; }
    // The title of the selected item; empty when none is selected.
    QString selectedItemTitle() const { return itemTitleAtIndex(m_selected); }
    // A pull-down shows item 0's title; setting the title renames item 0.
    QString title() const { return itemTitleAtIndex(0); }
    void setTitle(const QString& title);

    void setNeedCustomDraw(bool need) { needDraw = need; }
    void setTextColor(const QColor& color) { drawColor = color; }
    // The layer's background, drawn as a rounded rectangle under the title.
    void setLayerBackground(const QColor& color, qreal cornerRadius);
    // The layer's border, drawn along the inside of the bounds.
    void setLayerBorder(const QColor& color, qreal width);

    // The menu while it is open (for those who drive it); none otherwise.
    QMenu* openMenu() const { return m_menu; }

    QColor drawColor;
    bool needDraw = false;

    void drawRect(QPainter& painter);

signals:
    // An item was chosen from the menu; it is the selected item now.
    void activated(NSMyPopUpButton* sender);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void popUp();
    QStringList m_items;
    int m_selected = -1;
    bool m_pullsDown = true;
    QColor m_layerColor;
    qreal m_cornerRadius = 0;
    QColor m_layerBorderColor;
    qreal m_layerBorderWidth = 0;
    QMenu* m_menu = nullptr;
};

} // namespace zc
