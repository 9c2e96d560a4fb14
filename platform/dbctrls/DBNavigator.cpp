/*
 * Draws a row of buttons that move through a data set and post its edits. A click runs through
 * BtnClick to the data set, and the changes the link reports lead to updateButtons, which enables
 * the buttons from Bof, Eof and the edit state. Which buttons show is a separate matter, kept in
 * m_visible and applied by layoutButtons.
 */
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include "dbctrls/DBCtrls.h"
#include "vcl/Guard.h"

namespace dbctrls {

namespace {

// Also the order from left to right, since the buttons are created and laid out in this sequence.
const TNavigateBtn kKinds[] = {nbFirst, nbPrior, nbNext, nbLast, nbPost};

}  // namespace

// Tells the navigator of every move, edit state and open or close of its data set.
class TDBNavigator::NavLink : public db::TDataLink {
public:
    explicit NavLink(TDBNavigator* nav) : m_nav(nav) {}

protected:
    void ActiveChanged() override { m_nav->updateButtons(); }
    void DataSetChanged() override { m_nav->updateButtons(); }
    void RecordChanged(db::TField*) override { m_nav->updateButtons(); }
    void EditingChanged() override { m_nav->updateButtons(); }

private:
    TDBNavigator* m_nav;
};

// A button with the navigator's own glyph; it never takes the focus.
class TDBNavigator::NavButton : public QAbstractButton {
public:
    NavButton(TNavigateBtn kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
    {
        setFocusPolicy(Qt::NoFocus);
    }
    TNavigateBtn kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        // initFrom knows nothing of the button being pressed, so the bevel's state is added here.
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // A pressed button shifts its glyph one pixel right and down.
        const QPoint c = rect().center() + (isDown() ? QPoint(1, 1) : QPoint());
        // A disabled glyph is greyed out, embossed as the platform draws it.
        if (isEnabled()) {
            drawGlyph(painter, c, palette().color(QPalette::ButtonText));
        } else {
            // The light copy goes first, one pixel off, and the dark one over it; in the other
            // order the light copy would cover the glyph.
            drawGlyph(painter, c + QPoint(1, 1), vcl::toQColor(vcl::clBtnHighlight));
            drawGlyph(painter, c, vcl::toQColor(vcl::clBtnShadow));
        }
    }

    void drawGlyph(QPainter& painter, QPoint c, const QColor& ink) const
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // The base lies 4 pixels behind the tip. For nbNext the tip is at c.x() + 2 and the base
        // at c.x() - 2, so the glyph is centred on c; nbPrior mirrors this.
        auto triangle = [&](int tipX, int dir) {  // dir -1: pointing left, 1: pointing right
            QPainterPath path;
            path.moveTo(tipX, c.y());
            path.lineTo(tipX - 4 * dir, c.y() - 4);
            path.lineTo(tipX - 4 * dir, c.y() + 4);
            path.closeSubpath();
            painter.drawPath(path);
        };
        switch (m_kind) {
        case nbFirst:
            // Nine pixels high, from c.y() - 4 to c.y() + 4, to match the triangle.
            painter.drawRect(c.x() - 4, c.y() - 4, 2, 9);
            triangle(c.x() - 2, -1);
            break;
        case nbPrior:
            triangle(c.x() - 2, -1);
            break;
        case nbNext:
            triangle(c.x() + 2, 1);
            break;
        case nbLast:
            triangle(c.x() + 2, 1);
            painter.drawRect(c.x() + 3, c.y() - 4, 2, 9);
            break;
        case nbPost:
            // The tick is an open line, so it is stroked with a pen where the other glyphs are
            // filled.
            painter.setPen(QPen(ink, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(QPolygon({QPoint(c.x() - 4, c.y()), QPoint(c.x() - 1, c.y() + 3),
                                           QPoint(c.x() + 4, c.y() - 3)}));
            break;
        }
    }

private:
    TNavigateBtn m_kind;
};

TDBNavigator::TDBNavigator(QObject* owner)
    : QWidget(qobject_cast<QWidget*>(owner)), TControl(this), m_link(new NavLink(this))
{
    setTabStopPolicy(Qt::NoFocus);
    setTabStop(false);
    for (TNavigateBtn kind : kKinds) {
        auto* b = new NavButton(kind, this);
        // First, Post and the others may throw, and an exception must not pass through Qt's event
        // handling; guarded stops it here.
        connect(b, &QAbstractButton::clicked, this, [this, kind] { vcl::guarded([&] { BtnClick(kind); }); });
        m_buttons.append(b);
    }
    resize(165, 25);
    layoutButtons();
    updateButtons();
}

// The link calls updateButtons on this object, so it is detached before the object goes.
TDBNavigator::~TDBNavigator() { m_link->setDataSource(nullptr); }

db::TDataSource* TDBNavigator::DataSource() const { return m_link->DataSource(); }

void TDBNavigator::setDataSource(db::TDataSource* source)
{
    m_link->setDataSource(source);
    // Called here in any case, so that the buttons turn grey for a null source as well.
    updateButtons();
}

void TDBNavigator::setVisibleButtons(TButtonSet buttons)
{
    m_visible = buttons;
    layoutButtons();
}

// Returns null for a button that is not in the visible set. Visibility is asked relative to the
// navigator, so a button still counts as shown while the navigator itself is hidden.
QAbstractButton* TDBNavigator::button(TNavigateBtn kind) const
{
    for (NavButton* b : m_buttons)
        if (b->kind() == kind)
            return b->isVisibleTo(const_cast<TDBNavigator*>(this)) ? b : nullptr;
    return nullptr;
}

void TDBNavigator::BtnClick(TNavigateBtn kind)
{
    // Without an open data set a click does nothing.
    if (db::TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr) {
        switch (kind) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbPost: ds->Post(); break;
        }
    }
}

// Equal widths from the left; what does not divide goes to the last button.
void TDBNavigator::layoutButtons()
{
    QList<NavButton*> shown;
    for (NavButton* b : m_buttons) {
        // Hidden buttons take no space; the shown ones share the whole width.
        const bool visible = m_visible.testFlag(b->kind());
        b->setVisible(visible);
        if (visible)
            shown.append(b);
    }
    // Also keeps the division below from dividing by zero.
    if (shown.isEmpty())
        return;
    // A width of 167 with five buttons gives 33 each, and the last one gets 167 - 132 = 35.
    const int each = width() / int(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        const int w = i == shown.size() - 1 ? width() - each * i : each;
        shown.at(i)->setGeometry(each * i, 0, w, height());
    }
}

void TDBNavigator::updateButtons()
{
    // For a closed data set ds is null, which disables all the buttons below.
    db::TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
    const bool up = ds && !ds->Bof();
    const bool down = ds && !ds->Eof();
    for (NavButton* b : m_buttons) {
        switch (b->kind()) {
        case nbFirst:
        case nbPrior: b->setEnabled(up); break;
        case nbNext:
        case nbLast: b->setEnabled(down); break;
        // Posting needs both an edit in progress and a data set that can be modified.
        case nbPost: b->setEnabled(ds && m_link->Editing() && ds->CanModify()); break;
        }
    }
}

void TDBNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

}  // namespace dbctrls
