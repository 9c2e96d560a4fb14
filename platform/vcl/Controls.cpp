/*
 * Puts classic geometry, alignment, font, colour and tab settings on top of Qt widgets. A static
 * hash maps each widget to its TControl, and layout, tab order and font inheritance find controls
 * through it. A change of bounds or alignment goes up through notifyParent() to the parent's
 * Realign(); a container answers with alignChildren(), which places its children and realigns each
 * in turn. After realignOnChanges() an event filter starts the same layout on resize, show and
 * hide, and remembers child sizes for tellPendingGeometry().
 */
#include "Controls.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QVarLengthArray>
#include <algorithm>
#include <utility>

#include "vcl/Forms.h"

namespace vcl {

namespace {

// Every control by its widget: layout asks for the control of each child often, and a lookup
// costs far less than a cross-cast. Never freed, as widgets may outlive static destruction.
QHash<const QObject*, TControl*>& controlsByWidget()
{
    static auto* controls = new QHash<const QObject*, TControl*>;
    return *controls;
}

// The control's own visibility: shown unless hidden explicitly, whatever its parent does.
bool visibleFlag(const QWidget* w)
{
    // A newly created child reports isHidden() until it is first shown. Without the explicit
    // attribute that does not count as hidden, so a layout can place the child before its window
    // appears.
    return !w->isHidden() || !w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// Calls `f` for each child widget of `parent` that is not a window of its own.
template <class F>
void forEachChildControl(const QObject* parent, F&& f)
{
    for (QObject* child : parent->children())
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            f(static_cast<QWidget*>(child));
}

TAlign alignOf(QWidget* w)
{
    if (TControl* control = controlOf(w))
        return control->Align();
    // A widget without a TControl can still take part in the layout through a property named Align
    // that holds the TAlign number.
    const QVariant align = w->property("Align");
    return align.isValid() ? TAlign(align.toInt()) : alNone;
}

int tabOrderOf(QWidget* w)
{
    if (TControl* control = controlOf(w))
        return control->TabOrder();
    const QVariant order = w->property("TabOrder");
    return order.isValid() ? order.toInt() : -1;
}

void collectTabChain(QWidget* container, QList<QWidget*>& chain)
{
    QList<QWidget*> children;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Widgets that are not components are skipped together with everything below them, so
        // helper widgets that Qt builds inside a control stay out of the chain.
        if (w && !w->isWindow() && dynamic_cast<forms::Component*>(w))
            children << w;
    }
    // Unset orders (-1) follow the set ones, in order of creation.
    std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
        // As unsigned, -1 becomes 4294967295, the largest value: orders 2, -1, 0 sort as 0, 2, -1.
        const unsigned oa = unsigned(tabOrderOf(a)), ob = unsigned(tabOrderOf(b));
        return oa < ob;
    });
    for (QWidget* w : children) {
        // A control enters the chain before its own children, so Tab walks the tree depth first.
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        collectTabChain(w, chain);
    }
}

}  // namespace

void updateTabOrder(QWidget* window)
{
    QList<QWidget*> chain;
    collectTabChain(window, chain);
    // Each call puts the second widget right after the first, so the pairs have to be linked from
    // the front.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

TControl* controlOf(const QObject* object) { return object ? controlsByWidget().value(object) : nullptr; }

TControl::TControl(QWidget* self) : m_self(self) { controlsByWidget().insert(self, this); }

// In a class that lists QWidget as its first base, this runs before QWidget deletes its children,
// so from then on they find no control for their parent.
TControl::~TControl() { controlsByWidget().remove(m_self); }

int TControl::Left() const { return m_self->x(); }
void TControl::setLeft(int left) { setBounds(left, Top(), Width(), Height()); }
int TControl::Top() const { return m_self->y(); }
void TControl::setTop(int top) { setBounds(Left(), top, Width(), Height()); }
int TControl::Width() const { return m_self->width(); }
void TControl::setWidth(int width) { setBounds(Left(), Top(), width, Height()); }
int TControl::Height() const { return m_self->height(); }
void TControl::setHeight(int height) { setBounds(Left(), Top(), Width(), height); }

void TControl::setBounds(int left, int top, int width, int height)
{
    // Negative sizes become 0. The parent is notified before this control lays out its own
    // children, because its layout may change the geometry just set, for example by stretching an
    // alTop child to the full width; the children are then placed in the final size.
    m_self->setGeometry(left, top, std::max(0, width), std::max(0, height));
    notifyParent();
    Realign();
}

void TControl::setAlign(TAlign align)
{
    m_align = align;
    notifyParent();
}

bool TControl::Visible() const { return visibleFlag(m_self); }

bool TControl::Enabled() const { return !m_self->testAttribute(Qt::WA_ForceDisabled); }

bool TControl::CanFocus() const
{
    // isEnabled() already takes the parents into account, so the loop below only has to check
    // visibility. It looks at each widget's own flag and asks the window alone whether it really
    // shows.
    if (!m_self->isEnabled())
        return false;
    for (const QWidget* w = m_self; w; w = w->parentWidget()) {
        if (w->isWindow())
            return w->isVisible();
        if (!visibleFlag(w))
            return false;
    }
    return false;
}

void TControl::setTabOrder(int order)
{
    m_tabOrder = order;
    // Outside a TForm, and for the form itself, the order is only stored. Inside one the whole
    // chain is rebuilt, since one new order can change the neighbours of several controls.
    if (auto* form = dynamic_cast<TForm*>(m_self->window()); form && form != m_self)
        updateTabOrder(form);
}

void TControl::setTabStop(bool stop)
{
    m_tabStop = stop;
    setTabStopPolicy(m_tabPolicy);
}

void TControl::setTabStopPolicy(Qt::FocusPolicy policy)
{
    // The full policy is kept so that switching TabStop off and on again restores it. Switching it
    // off removes only the Tab bit: a control with Qt::StrongFocus can still be focused by a
    // click.
    m_tabPolicy = policy;
    m_self->setFocusPolicy(m_tabStop ? policy : Qt::FocusPolicy(policy & ~Qt::TabFocus));
}

TFont* TControl::Font() const
{
    if (!m_font) {
        m_font = new TFont(m_self);
        auto* self = const_cast<TControl*>(this);
        // m_parentFont is cleared first, because applyFont() would otherwise reset the widget to
        // the inherited font instead of using the changed one.
        m_font->OnChange = [self] {
            self->m_parentFont = false;
            self->applyFont();
        };
    }
    // Followed again on each call, so a later change in the parent is picked up. The parent's
    // Font() does the same with its own parent, and the request climbs until a control has its own
    // font or has no control above it.
    if (m_parentFont)
        if (TControl* parent = controlOf(m_self->parentWidget()))
            m_font->follow(*parent->Font());
    return m_font;
}

void TControl::setParentFont(bool parentFont)
{
    m_parentFont = parentFont;
    if (parentFont)
        Font();  // takes the parent's font again
    applyFont();
}

void TControl::applyFont()
{
    if (m_parentFont) {
        // A default QFont and QPalette drop what was set on this widget, and Qt's own inheritance
        // from the parent widget takes over. The reset also removes the background colour, so
        // applyColor() has to follow it.
        m_self->setFont(QFont());
        m_self->setPalette(QPalette());
        applyColor();
        return;
    }
    m_self->setFont(Font()->toQFont());
    QPalette palette = m_self->palette();
    const QColor text = toQColor(Font()->Color());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    m_self->setPalette(palette);
    applyColor();
}

void TControl::setColor(TColor color)
{
    m_color = color;
    m_parentColor = false;
    applyColor();
}

void TControl::setParentColor(bool parentColor)
{
    m_parentColor = parentColor;
    applyColor();
}

void TControl::applyColor()
{
    if (m_parentColor) {
        // Without its own fill the widget lets the parent's background show through.
        m_self->setAutoFillBackground(false);
        return;
    }
    QPalette palette = m_self->palette();
    palette.setColor(QPalette::Window, toQColor(m_color));
    m_self->setPalette(palette);
    m_self->setAutoFillBackground(true);
}

void TControl::Loaded() { Realign(); }

void TControl::notifyParent()
{
    if (TControl* parent = controlOf(m_self->parentWidget()))
        parent->Realign();
}

namespace {

// Sends `w` the move and resize it has pending, as Qt does when it shows, but with `told`, the
// size it last had on screen, as the old size; then the same to each child that this moved or
// resized.
void tellPending(QWidget* w, QSize told)
{
    // Nothing pending means that w already knows its geometry; this also ends the recursion.
    if (!w->testAttribute(Qt::WA_PendingMoveEvent) && !w->testAttribute(Qt::WA_PendingResizeEvent))
        return;
    // The children with nothing pending, and so with the size they were last told of.
    QVarLengthArray<std::pair<QWidget*, QSize>, 8> settled;
    // Collected before the events are sent, because their handlers may move or resize children. At
    // this point c->size() is still the size the child was last told.
    forEachChildControl(w, [&settled](QWidget* c) {
        if (!c->isHidden() && !c->testAttribute(Qt::WA_PendingMoveEvent) && !c->testAttribute(Qt::WA_PendingResizeEvent))
            settled.append({c, c->size()});
    });
    if (w->testAttribute(Qt::WA_PendingMoveEvent)) {
        QMoveEvent move(w->pos(), w->pos());
        QCoreApplication::sendEvent(w, &move);
        // Clearing the flag keeps Qt from sending the same move again when the widget shows; the
        // resize below is treated alike.
        w->setAttribute(Qt::WA_PendingMoveEvent, false);
    }
    if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resize(w->size(), told);
        QCoreApplication::sendEvent(w, &resize);
        w->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    // Children that the events above moved or resized now have a pending flag and are told with
    // their earlier size; for the others the call returns at once.
    for (const auto& [child, size] : settled)
        if (child->parent() == w)
            tellPending(child, size);
}

// Watches a container and its child widgets for what moves aligned children or resizes a window,
// and notes the size each child was last told of (see TControl::tellPendingGeometry).
class AlignWatcher : public QObject {
public:
    // The container is the QObject parent: it frees the watcher, and eventFilter() compares
    // against parent() to tell the container's events from those of its children.
    AlignWatcher(TControl* control, QWidget* container) : QObject(container), m_control(control)
    {
        container->installEventFilter(this);
        for (QObject* child : container->children())
            if (child->isWidgetType())
                child->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (watched == parent()) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType()) {
                    // A new child may have the address of a deleted one, so a size still stored
                    // under that address is dropped.
                    m_told.remove(child);
                    child->installEventFilter(this);
                }
            }
            break;
        case QEvent::ChildRemoved:
            if (watched == parent())
                m_told.remove(static_cast<QChildEvent*>(event)->child());
            break;
        // A resize of the container lays out again, one of a child is only noted. Qt holds back
        // the resize event while a widget is hidden, so the noted size stays the one from before,
        // which tellPendingGeometry() needs as the old size.
        case QEvent::Resize:
            if (watched == parent())
                m_control->Realign();
            else if (watched->parent() == parent())
                m_told[watched] = static_cast<QResizeEvent*>(event)->size();
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched != parent() && watched->parent() == parent())
                m_control->Realign();
            break;
        default:
            break;
        }
        // The watcher only observes; false lets the event go on to its widget.
        return false;
    }

    // See TControl::tellPendingGeometry.
    void tellPendingGeometry()
    {
        forEachChildControl(parent(), [this](QWidget* w) {
            if (w->isHidden())
                return;
            // A child with no noted size has no old size to report, so its pending events are left
            // to Qt, but the controls below it are still visited.
            const auto told = m_told.constFind(w);
            if (told != m_told.cend())
                tellPending(w, *told);
            // Comes after the child's own events, because its resize may lay out its children and
            // leave them with pending geometry.
            if (TControl* control = controlOf(w))
                control->tellPendingGeometry();
        });
    }

private:
    TControl* m_control;
    QHash<const QObject*, QSize> m_told;  // the size each child was last told of
};

}  // namespace

void TControl::realignOnChanges() { m_watcher = new AlignWatcher(this, m_self); }

void TControl::tellPendingGeometry()
{
    if (m_watcher)
        static_cast<AlignWatcher*>(m_watcher)->tellPendingGeometry();
}

void TControl::alignChildren()
{
    // Laying out a child can call notifyParent() and come back here; the flag stops that from
    // starting a second layout inside the first.
    if (m_aligning)
        return;
    struct Aligned {
        QWidget* widget;
        TAlign align;
    };
    QVarLengthArray<Aligned, 16> aligned;
    forEachChildControl(m_self, [&aligned](QWidget* w) {
        if (!visibleFlag(w))
            return;
        const TAlign align = alignOf(w);
        if (align != alNone && align != alCustom)
            aligned.append({w, align});
    });
    // Nothing aligned: the other children keep the places they were given.
    if (aligned.isEmpty())
        return;
    m_aligning = true;
    // A failure inside a child's layout must not leave the container unable to align again.
    const struct Done {
        bool& aligning;
        ~Done() { aligning = false; }
    } done{m_aligning};
    const QRect area = alignArea();
    // right and bottom lie one past the last pixel, unlike QRect::right() and bottom(), so that
    // right - left is the free width without a correction.
    int left = area.left(), top = area.top(), right = area.left() + area.width(), bottom = area.top() + area.height();

    // The order decides who gets the corners: top and bottom take the full width, left and right
    // share the height between them, and the client gets the rest. In an area of 300 x 200, an
    // alTop of height 30, an alBottom of height 20 and an alLeft of width 50 leave the client a
    // place at (50, 30) of 250 x 150.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        QVarLengthArray<QWidget*, 16> group;
        for (const Aligned& a : aligned)
            if (a.align == align)
                group.append(a.widget);
        // Controls of one alignment stack in the order of their positions, nearest the edge first.
        std::stable_sort(group.begin(), group.end(), [align](QWidget* a, QWidget* b) {
            // The current positions decide, so a child moved past its sibling changes places with
            // it in the next layout. Equal positions keep the order of the child list.
            switch (align) {
            case alTop: return a->y() < b->y();
            case alBottom: return a->y() + a->height() > b->y() + b->height();
            case alLeft: return a->x() < b->x();
            case alRight: return a->x() + a->width() > b->x() + b->width();
            default: return false;
            }
        });
        for (QWidget* w : group) {
            const int h = w->height(), wd = w->width();
            QRect place;
            switch (align) {
            case alTop:
                place = QRect(left, top, std::max(0, right - left), h);
                top += h;
                break;
            case alBottom:
                place = QRect(left, bottom - h, std::max(0, right - left), h);
                bottom -= h;
                break;
            case alLeft:
                // bottom - top turns negative when the top and bottom controls are taller than the
                // area: heights 30 and 40 in an area of 60 give -10, and the child gets height 0.
                place = QRect(left, top, wd, std::max(0, bottom - top));
                left += wd;
                break;
            case alRight:
                place = QRect(right - wd, top, wd, std::max(0, bottom - top));
                right -= wd;
                break;
            default:
                // The client does not use up the space it takes, so several clients get the same
                // rectangle.
                place = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
            }
            w->setGeometry(place);
            // setGeometry() bypasses setBounds(), so the child's own layout is asked for here.
            // This also works while the child is hidden and Qt holds back the resize event that
            // its watcher would react to.
            if (TControl* control = controlOf(w))
                control->Realign();
        }
    }
}

}  // namespace vcl
