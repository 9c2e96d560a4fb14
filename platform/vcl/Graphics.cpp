/*
 * Translates colour numbers and font settings into their Qt counterparts. toQColor looks at the
 * palette on each call, while TFont keeps its own values and builds a QFont on request. Changes to
 * a font are announced through OnChange, which lets its user fetch the new QFont.
 */
#include "Graphics.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

namespace vcl {

QColor toQColor(TColor color)
{
    const int value = int(color);
    // A negative number names a palette colour by its low byte; unlisted bytes fall back to the
    // window colour.
    if (value < 0) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFF) {
        case 0x05: return palette.color(QPalette::Base);
        case 0x08: return palette.color(QPalette::Text);
        case 0x0D: return palette.color(QPalette::Highlight);
        case 0x0E: return palette.color(QPalette::HighlightedText);
        case 0x0F: return palette.color(QPalette::Button);
        case 0x10: return palette.color(QPalette::Dark);
        case 0x11: return palette.color(QPalette::Disabled, QPalette::Text);
        case 0x12: return palette.color(QPalette::ButtonText);
        case 0x14: return palette.color(QPalette::Light);
        case 0x18: return palette.color(QPalette::ToolTipBase);
        default: return palette.color(QPalette::Window);
        }
    }
    // Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

TFont::TFont(QObject* parent) : QObject(parent) {}

void TFont::setName(const QString& name)
{
    m_name = name;
    changed();
}

void TFont::setHeight(int height)
{
    m_height = height;
    changed();
}

// Converts at 96 pixels per inch, with points as the negative of height: -11 gives 8.25, rounded
// to 8, and setSize(8) gives -11 again.
int TFont::Size() const { return -int(std::lround(m_height * 72.0 / 96.0)); }

void TFont::setSize(int points) { setHeight(-int(std::lround(points * 96.0 / 72.0))); }

void TFont::setStyle(TFontStyles style)
{
    m_style = style;
    changed();
}

void TFont::setColor(TColor color)
{
    m_color = color;
    changed();
}

void TFont::Assign(const TFont& other)
{
    // follow copies without notifying, so Assign raises a single change for all the values.
    follow(other);
    changed();
}

QFont TFont::toQFont() const
{
    QFont font;
    if (m_name == QLatin1String("MS Sans Serif") || m_name == QLatin1String("Tahoma") ||
        m_name == QLatin1String("Arial")) {
        // Metric-compatible faces first: designed widths (a right-aligned caption in a fixed
        // width) stay as designed.
        font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
                          QStringLiteral("Nimbus Sans"), QStringLiteral("Sans Serif")});
        font.setStyleHint(QFont::SansSerif);
        // The bitmap face of the design runs a little narrower than these.
        font.setStretch(94);
    } else if (m_name == QLatin1String("MS Serif") || m_name == QLatin1String("Times New Roman")) {
        font.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                          QStringLiteral("Times New Roman"), QStringLiteral("Serif")});
        font.setStyleHint(QFont::Serif);
    } else {
        // Any other name goes to Qt unchanged, without a fallback list.
        font.setFamily(m_name);
    }
    // A negative height is the character height; a positive one the cell height, of which the
    // character takes about 80 percent.
    const int pixels = m_height < 0 ? -m_height : std::max(1, int(std::lround(m_height * 0.8)));
    // Qt accepts only pixel sizes above 0. Height -11 gives 11, 16 gives 12.8 rounded to 13, and 0
    // gives 1.
    font.setPixelSize(std::max(1, pixels));
    font.setBold(m_style.testFlag(fsBold));
    font.setItalic(m_style.testFlag(fsItalic));
    font.setUnderline(m_style.testFlag(fsUnderline));
    font.setStrikeOut(m_style.testFlag(fsStrikeOut));
    return font;
}

void TFont::follow(const TFont& other)
{
    m_name = other.m_name;
    m_height = other.m_height;
    m_style = other.m_style;
    m_color = other.m_color;
    m_charset = other.m_charset;
    m_pitch = other.m_pitch;
}

void TFont::changed()
{
    // The setters above call this even when the new value equals the old one.
    if (OnChange)
        OnChange();
}

}  // namespace vcl
