#pragma once
// What every control shares: bounds, alignment, visibility, tab order, font and colour.
#include <QWidget>

#include "forms/Component.h"
#include "vcl/Graphics.h"
#include "vcl/Types.h"

namespace vcl {


// Mixin beside a QWidget: the classic control settings on top of the widget. Geometry is the
// widget's own; Visible is the control's own flag (true while not hidden explicitly, whether or
// not its parent shows). Containers (forms, panels) lay out their aligned children in Realign().
class TControl : public forms::Component {
public:
    explicit TControl(QWidget* self);
    ~TControl() override;

    QWidget* widget() const { return m_self; }

    virtual int Left() const;
    virtual void setLeft(int left);
    virtual int Top() const;
    virtual void setTop(int top);
    virtual int Width() const;
    virtual void setWidth(int width);
    virtual int Height() const;
    virtual void setHeight(int height);
    void setBounds(int left, int top, int width, int height);

    TAlign Align() const { return m_align; }
    void setAlign(TAlign align);

    // The control's own flag; setVisible is the widget's.
    bool Visible() const;
    bool Enabled() const;
    // Visible and enabled, and so is every parent up to the window, and the window shows.
    bool CanFocus() const;

    // Position among the siblings when Tab moves the focus; -1 until set.
    int TabOrder() const { return m_tabOrder; }
    void setTabOrder(int order);
    bool TabStop() const { return m_tabStop; }
    void setTabStop(bool stop);

    TFont* Font() const;
    bool ParentFont() const { return m_parentFont; }
    void setParentFont(bool parentFont);
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    void setParentColor(bool parentColor);

    QString Hint() const { return m_self->toolTip(); }
    void setHint(const QString& hint) { m_self->setToolTip(hint); }

    // Lays out the aligned children of a container; other controls have none.
    virtual void Realign() {}
    // Before a hidden window shows: each control below this container that shows with it and was
    // moved or resized while hidden is told of it now, with the size it had on screen as the old
    // size (the pending resize that Qt sends on showing knows no old size, and a rich-text view
    // takes that for a new width and lays its whole text out again).
    void tellPendingGeometry();

    // Loaded() of a control: computes the tab chain of its window once everything is read.
    void Loaded() override;

protected:
    // A control that takes the focus by Tab while TabStop is true.
    void setTabStopPolicy(Qt::FocusPolicy policy);
    // Asks the parent container to lay out again (and a self-sizing window to size again).
    void notifyParent();
    // For containers: Realign() whenever the container resizes or a child shows or hides.
    void realignOnChanges();

    // The area in which aligned children are laid out (inside the border).
    virtual QRect alignArea() const { return m_self->rect(); }
    // Lays out the aligned direct children within alignArea(), the classic way.
    void alignChildren();

    virtual void applyFont();
    virtual void applyColor();

private:
    QWidget* m_self;
    TAlign m_align = alNone;
    int m_tabOrder = -1;
    bool m_tabStop = true;
    Qt::FocusPolicy m_tabPolicy = Qt::NoFocus;
    mutable TFont* m_font = nullptr;
    bool m_parentFont = true;
    TColor m_color = clBtnFace;
    bool m_parentColor = true;
    bool m_aligning = false;
    QObject* m_watcher = nullptr;  // of a container
};

// The control mixin of a widget, or nullptr (also while the widget is being built or freed
// outside the control's own lifetime).
TControl* controlOf(const QObject* object);

// Chains the Tab order of every control below `window` by TabOrder among siblings.
void updateTabOrder(QWidget* window);

}  // namespace vcl

// The Q_PROPERTYs every control publishes; place inside the class right after Q_OBJECT
// (it leaves the class in its public section).
#define VCL_CONTROL_PROPERTIES                                                            \
    Q_PROPERTY(int Left READ Left WRITE setLeft)                                          \
    Q_PROPERTY(int Top READ Top WRITE setTop)                                             \
    Q_PROPERTY(int Width READ Width WRITE setWidth)                                       \
    Q_PROPERTY(int Height READ Height WRITE setHeight)                                    \
    Q_PROPERTY(vcl::TAlign Align READ Align WRITE setAlign)                               \
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)                                \
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)                                \
    Q_PROPERTY(int TabOrder READ TabOrder WRITE setTabOrder)                              \
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)                                \
    Q_PROPERTY(vcl::TFont* Font READ Font)                                                \
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE setParentFont)                       \
    Q_PROPERTY(vcl::TColor Color READ Color WRITE setColor)                                       \
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE setParentColor)                    \
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)                                      \
public:                                                                                   \
    using vcl::TControl::setTabOrder;                                                     \
    using QWidget::setTabOrder;
