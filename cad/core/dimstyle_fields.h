// The dimension variables of a dimension style, written once: the field,
// its kind (I16: 16-bit integer, F64: double, TXT: text), the default that
// FillWithDefault gives and the short-property id under which the style is
// stored. DIMFIT, DIMLUNIT and DIMUNIT have no default (NODEF): they keep
// their value, 0 for a new style.
#pragma once

#define VELTA_DIMSTYLE_FIELDS(X)    \
  X(DIMADEC, I16, 0, 1)             \
  X(DIMALT, I16, 0, 2)              \
  X(DIMALTD, I16, 4, 3)             \
  X(DIMALTF, F64, 0.0394, 4)        \
  X(DIMALTRND, F64, 0, 5)           \
  X(DIMALTTD, I16, 4, 6)            \
  X(DIMALTTZ, I16, 0, 7)            \
  X(DIMALTU, I16, 8, 8)             \
  X(DIMALTZ, I16, 0, 9)             \
  X(DIMAPOST, TXT, u"", 10)         \
  X(DIMASZ, F64, 2.5, 11)           \
  X(DIMATFIT, I16, 3, 12)           \
  X(DIMAUNIT, I16, 0, 13)           \
  X(DIMAZIN, I16, 0, 14)            \
  X(DIMBLK, TXT, u"00", 15)         \
  X(DIMBLK1, TXT, u"00", 16)        \
  X(DIMBLK2, TXT, u"00", 17)        \
  X(DIMCEN, F64, 2.5, 21)           \
  X(DIMCLRD, I16, 0, 22)            \
  X(DIMCLRE, I16, 0, 23)            \
  X(DIMCLRT, I16, 0, 24)            \
  X(DIMDEC, I16, 2, 25)             \
  X(DIMDLE, F64, 0, 26)             \
  X(DIMDLI, F64, 3.75, 27)          \
  X(DIMDSEP, I16, 44, 28)           \
  X(DIMEXE, F64, 1.25, 29)          \
  X(DIMEXO, F64, 0.625, 30)         \
  X(DIMFIT, I16, NODEF, 31)         \
  X(DIMFRAC, I16, 0, 32)            \
  X(DIMGAP, F64, 0.625, 33)         \
  X(DIMJUST, I16, 0, 34)            \
  X(DIMLDRBLK, TXT, u"00", 35)      \
  X(DIMLFAC, F64, 1.0, 37)          \
  X(DIMLIM, I16, 0, 38)             \
  X(DIMLUNIT, I16, NODEF, 39)       \
  X(DIMLWD, I16, -2, 40)            \
  X(DIMLWE, I16, -2, 41)            \
  X(DIMPOST, TXT, u"", 42)          \
  X(DIMRND, F64, 0, 43)             \
  X(DIMSAH, I16, 0, 44)             \
  X(DIMSCALE, F64, 1.0, 45)         \
  X(DIMSD1, I16, 0, 46)             \
  X(DIMSD2, I16, 0, 47)             \
  X(DIMSE1, I16, 0, 48)             \
  X(DIMSE2, I16, 0, 49)             \
  X(DIMSOXD, I16, 0, 50)            \
  X(DIMTAD, I16, 1, 51)             \
  X(DIMTDEC, I16, 2, 52)            \
  X(DIMTFAC, F64, 1.0, 53)          \
  X(DIMTIH, I16, 0, 54)             \
  X(DIMTIX, I16, 0, 55)             \
  X(DIMTM, F64, 0, 56)              \
  X(DIMTMOVE, I16, 0, 57)           \
  X(DIMTOFL, I16, 1, 58)            \
  X(DIMTOH, I16, 0, 59)             \
  X(DIMTOL, I16, 0, 60)             \
  X(DIMTOLJ, I16, 1, 61)            \
  X(DIMTP, F64, 0, 62)              \
  X(DIMTSZ, F64, 0, 63)             \
  X(DIMTVP, F64, 0, 64)             \
  X(DIMTXSTY, TXT, u"STANDARD", 65) \
  X(DIMTXT, F64, 2.5, 66)           \
  X(DIMTZIN, I16, 0, 67)            \
  X(DIMUNIT, I16, NODEF, 68)        \
  X(DIMUPT, I16, 0, 69)             \
  X(DIMZIN, I16, 8, 70)
