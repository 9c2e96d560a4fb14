/*
 * Gives each enumeration a run-time description through Qt's meta-object system, so that code can
 * turn a name such as "alClient" into its value and back with QMetaEnum. The enumerators are
 * unscoped and share the one namespace, so a new name must differ from those of every enumeration
 * here.
 */
#pragma once
// The enumerations and sets of the window layer, as form definitions name them.
#include <QObject>

namespace vcl {
// The Q_ENUM_NS and Q_FLAG_NS lines below register with the meta-object this declares, which moc
// generates from the header.
Q_NAMESPACE

// A colour: 0x00BBGGRR, or a system colour (negative: the classic 0x80000000 | index).
enum TColor : int {
    clBlack = 0x000000,
    // Red is the low byte: 0x000080 is half red, where HTML notation would read it as dark blue.
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    // Positive, so a test on the sign alone takes it for a plain colour, and its low 24 bits would
    // paint white; compare with it first.
    clNone = 0x1FFFFFFF,
    // The literal is unsigned and beyond int, so without the cast it would be a narrowing error.
    clScrollBar = int(0x80000000),
    clBackground = int(0x80000001),
    clActiveCaption = int(0x80000002),
    clWindow = int(0x80000005),
    clWindowFrame = int(0x80000006),
    clWindowText = int(0x80000008),
    clCaptionText = int(0x80000009),
    clHighlight = int(0x8000000D),
    clHighlightText = int(0x8000000E),
    clBtnFace = int(0x8000000F),
    clBtnShadow = int(0x80000010),
    clGrayText = int(0x80000011),
    clBtnText = int(0x80000012),
    clBtnHighlight = int(0x80000014),
    clInfoBk = int(0x80000018),
};
Q_ENUM_NS(TColor)

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// Styles combine as bits: fsBold | fsUnderline is 5.
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum TFontCharset {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};
Q_ENUM_NS(TFontCharset)
enum TFontPitch { fpDefault, fpVariable, fpFixed };
Q_ENUM_NS(TFontPitch)

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Centre is 2, after right, so the values do not run from left to right.
Q_ENUM_NS(TAlignment)
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
Q_ENUM_NS(TBevelCut)
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
Q_ENUM_NS(TScrollStyle)
enum TBorderStyle { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
Q_ENUM_NS(TBevelShape)
enum TBevelStyle { bsLowered, bsRaised };
Q_ENUM_NS(TBevelStyle)

enum TCloseAction { caNone, caHide, caFree, caMinimize };
Q_ENUM_NS(TCloseAction)
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
Q_ENUM_NS(TWindowState)
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
Q_ENUM_NS(TPosition)

}  // namespace vcl
// Makes fsBold | fsItalic a TFontStyles instead of a plain int.
Q_DECLARE_OPERATORS_FOR_FLAGS(vcl::TFontStyles)
