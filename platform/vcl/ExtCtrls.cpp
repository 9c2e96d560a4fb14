/*
 * Implements two painted widgets: a container panel with bevels, border and caption, and a
 * decorative bevel that draws boxes or lines. The panel's frame setters call Realign() as well as
 * update(), because alignArea() computes the children's space from the same settings that
 * paintEvent() draws. The two must keep the same inset, or children would cover the frame or leave
 * a gap. Setters that leave the inset alone only repaint.
 */
#include "ExtCtrls.h"

#include <QPainter>

namespace vcl {

namespace {

// A bevel `width` pixels wide around `r`: raised has light top-left and dark bottom-right edges.
void drawBevel(QPainter& painter, QRect& r, TBevelCut cut, int width, const QPalette& palette)
{
    // bvNone takes no space at all, whereas bvSpace draws nothing but still shrinks r below.
    // alignArea() makes the same distinction.
    if (cut == bvNone)
        return;
    if (cut != bvSpace) {
        const QColor light = palette.color(QPalette::Light);
        const QColor dark = palette.color(QPalette::Dark);
        const QColor topLeft = cut == bvRaised ? light : dark;
        const QColor bottomRight = cut == bvRaised ? dark : light;
        // Each pass draws a frame one pixel thick, one pixel further in than the last.
        for (int i = 0; i < width; ++i) {
            const QRect e = r.adjusted(i, i, -i, -i);
            painter.setPen(topLeft);
            painter.drawLine(e.topLeft(), e.topRight());
            painter.drawLine(e.topLeft(), e.bottomLeft());
            // Drawn second, so the bottom-left and top-right corners, which both pairs of lines
            // share, take this colour.
            painter.setPen(bottomRight);
            painter.drawLine(e.bottomLeft(), e.bottomRight());
            painter.drawLine(e.topRight(), e.bottomRight());
        }
    }
    // r belongs to the caller, and shrinking it puts whatever is painted next inside this bevel.
    r.adjust(width, width, -width, -width);
}

}  // namespace

// --- TPanel -----------------------------------------------------------------------------------

TPanel::TPanel(QObject* owner) : QWidget(qobject_cast<QWidget*>(owner)), TControl(this)
{
    setFocusPolicy(Qt::NoFocus);
    // setColor() also switches ParentColor off, so the panel fills its own background from the
    // start.
    setColor(clBtnFace);
    // With this, the children are also laid out again when Qt itself resizes the panel or when a
    // child is shown or hidden.
    realignOnChanges();
}

void TPanel::setCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TPanel::setAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    update();
}

void TPanel::setBevelOuter(TBevelCut cut)
{
    m_bevelOuter = cut;
    Realign();
    update();
}

void TPanel::setBevelInner(TBevelCut cut)
{
    m_bevelInner = cut;
    Realign();
    update();
}

void TPanel::setBevelWidth(int width)
{
    // A bevel is at least one pixel wide; to remove it, the cut is set to bvNone.
    m_bevelWidth = std::max(1, width);
    Realign();
    update();
}

void TPanel::setBorderWidth(int width)
{
    m_borderWidth = std::max(0, width);
    Realign();
    update();
}

void TPanel::setBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    Realign();
    update();
}

QRect TPanel::alignArea() const
{
    // The sum of all that paintEvent() draws on one side. With a single border, border width 3,
    // bevel width 2 and both bevels on, it is 3 + 1 + 2 + 2 = 8 pixels.
    int inset = m_borderWidth + (m_borderStyle == bsSingle ? 1 : 0);
    if (m_bevelOuter != bvNone)
        inset += m_bevelWidth;
    if (m_bevelInner != bvNone)
        inset += m_bevelWidth;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::Realign() { alignChildren(); }

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    if (m_borderStyle == bsSingle) {
        painter.setPen(palette().color(QPalette::WindowText));
        // With a one-pixel pen, drawRect() covers one pixel more than the rectangle's width and
        // height; without the -1 the right and bottom lines would fall outside the widget.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    drawBevel(painter, r, m_bevelOuter, m_bevelWidth, palette());
    // The border width lies between the two bevels, so it is taken off after the outer one and
    // before the inner one.
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    drawBevel(painter, r, m_bevelInner, m_bevelWidth, palette());
    if (!m_caption.isEmpty()) {
        const Qt::Alignment horizontal = m_alignment == taLeftJustify    ? Qt::AlignLeft
                                         : m_alignment == taRightJustify ? Qt::AlignRight
                                                                         : Qt::AlignHCenter;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r, int(horizontal | Qt::AlignVCenter), m_caption);
    }
}

// --- TBevel -----------------------------------------------------------------------------------

TBevel::TBevel(QObject* owner) : QWidget(qobject_cast<QWidget*>(owner)), TControl(this)
{
    setFocusPolicy(Qt::NoFocus);
    // Mouse events go to what lies beneath, so a bevel placed over other controls does not block
    // clicks on them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::setShape(TBevelShape shape)
{
    m_shape = shape;
    update();
}

void TBevel::setStyle(TBevelStyle style)
{
    m_style = style;
    update();
}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // first is the colour of the upper or left line and second that of its partner. Dark before
    // light looks sunken, light before dark raised.
    const QColor first = m_style == bsLowered ? dark : light;
    const QColor second = m_style == bsLowered ? light : dark;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    auto line = [&](const QColor& color, QPoint a, QPoint b) {
        painter.setPen(color);
        painter.drawLine(a, b);
    };
    switch (m_shape) {
    case bsBox:
        line(first, r.topLeft(), r.topRight());
        line(first, r.topLeft(), r.bottomLeft());
        line(second, r.bottomLeft(), r.bottomRight());
        line(second, r.topRight(), r.bottomRight());
        break;
    case bsFrame:
        painter.setPen(first);
        // Two rectangles shifted by one pixel form a groove or a ridge: in a widget 10 pixels wide
        // the first covers columns 0 to 8 and the second columns 1 to 9, painting over the first
        // where they cross.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(second);
        painter.drawRect(r.adjusted(1, 1, 0, 0));
        break;
    // This and the other three line shapes draw two adjacent one-pixel lines along one edge, the
    // first colour always above or to the left of the second.
    case bsTopLine:
        line(first, r.topLeft(), r.topRight());
        line(second, r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1));
        break;
    case bsBottomLine:
        line(first, r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1));
        line(second, r.bottomLeft(), r.bottomRight());
        break;
    case bsLeftLine:
        line(first, r.topLeft(), r.bottomLeft());
        line(second, r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0));
        break;
    case bsRightLine:
        line(first, r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0));
        line(second, r.topRight(), r.bottomRight());
        break;
    // Paints nothing; the widget only takes up its space.
    case bsSpacer:
        break;
    }
}

}  // namespace vcl
