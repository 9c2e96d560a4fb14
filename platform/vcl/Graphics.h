#pragma once
// Colours and fonts as form definitions name them.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QWidget>
#include <functional>

#include "vcl/Types.h"

namespace vcl {

// The colour a TColor stands for on this machine.
QColor toQColor(TColor color);


// A control's font. Height < 0 is the character height in pixels (-11: 11-pixel characters);
// Height > 0 the cell height. "MS Sans Serif" and "MS Serif" map to this machine's sans and
// serif fonts. Changing any part tells the owner (which then stops following its parent's font).
class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(vcl::TFontStyles Style READ Style WRITE setStyle)
    Q_PROPERTY(vcl::TColor Color READ Color WRITE setColor)
    Q_PROPERTY(vcl::TFontCharset Charset READ Charset WRITE setCharset)
    Q_PROPERTY(vcl::TFontPitch Pitch READ Pitch WRITE setPitch)
public:
    explicit TFont(QObject* parent = nullptr);

    QString Name() const { return m_name; }
    void setName(const QString& name);
    int Height() const { return m_height; }
    void setHeight(int height);
    // Points at 96 pixels per inch.
    int Size() const;
    void setSize(int points);
    TFontStyles Style() const { return m_style; }
    void setStyle(TFontStyles style);
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    TFontCharset Charset() const { return m_charset; }
    void setCharset(TFontCharset charset) { m_charset = charset; }
    TFontPitch Pitch() const { return m_pitch; }
    void setPitch(TFontPitch pitch) { m_pitch = pitch; }

    void Assign(const TFont& other);
    QFont toQFont() const;
    // Takes the parts of `other` (a parent's font) without telling the owner.
    void follow(const TFont& other);

    // Called after every change made through the setters.
    std::function<void()> OnChange;

private:
    void changed();
    QString m_name = QStringLiteral("MS Sans Serif");
    int m_height = -11;
    TFontStyles m_style;
    TColor m_color = clWindowText;
    TFontCharset m_charset = DEFAULT_CHARSET;
    TFontPitch m_pitch = fpDefault;
};

}  // namespace vcl
