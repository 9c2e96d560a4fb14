#pragma once
// Panels (containers that lay out their aligned children) and bevels.
#include <QWidget>

#include "vcl/Controls.h"

namespace vcl {


// A container with a bevel (by default raised, one pixel) and an optional centred caption.
// Aligned children are laid out inside the bevel and border.
class TPanel : public QWidget, public TControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(vcl::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(vcl::TBevelCut BevelOuter READ BevelOuter WRITE setBevelOuter)
    Q_PROPERTY(vcl::TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    Q_PROPERTY(vcl::TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
public:
    Q_INVOKABLE explicit TPanel(QObject* owner);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void setBevelInner(TBevelCut cut);
    int BevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle style);

    void Realign() override;

protected:
    QRect alignArea() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    TAlignment m_alignment = taCenter;
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TBorderStyle m_borderStyle = bsNone;
};

// A drawn frame or line, lowered or raised; it takes no input.
class TBevel : public QWidget, public TControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(vcl::TBevelShape Shape READ Shape WRITE setShape)
    Q_PROPERTY(vcl::TBevelStyle Style READ Style WRITE setStyle)
public:
    Q_INVOKABLE explicit TBevel(QObject* owner);

    TBevelShape Shape() const { return m_shape; }
    void setShape(TBevelShape shape);
    TBevelStyle Style() const { return m_style; }
    void setStyle(TBevelStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};

}  // namespace vcl
