// The change-log page as the start centre's window shows it: the HTML of
// the shared "Changelog" folder is rebuilt from the few elements and
// attributes a change log needs, and what the browser's parsing and layout
// of it will cost is counted before the browser does either. A page beyond
// one of the limits below is refused with a message. The limits follow what
// costs the browser time: counted per paragraph where the cost grows faster
// than the paragraph, per page where it grows with the page.
#pragma once

#include <QString>
#include <QStringView>
#include <QTextDocument>
#include <QtGlobal>

namespace velta::start {

// An HTML page rebuilt for the text browser: every tag is read here once and
// written back in a form that leaves the browser nothing to guess. Only the
// elements and attributes of a change log are kept (the tags of others are
// dropped, their text kept); text keeps its entities and has "<" and ">"
// escaped; attribute values are quoted and escaped, and their numbers, as
// those of the style rules, kept to sizes a page can have; comments,
// declarations and scripts are dropped; every element is closed explicitly,
// innermost first, where its end tag closes it or where the browser's own
// rules would (a paragraph or list item opened directly in one of its kind,
// a table row, cell or part, a definition term). So the browser nests
// elements at most as deeply as counted here, whatever tricks of quoting or
// spacing the page plays.
struct HtmlNesting {
  int depth = 0;   // most elements open inside one another
  int tables = 0;  // most tables open inside one another
};
// What else makes the browser's parsing and layout costly, counted as the
// page is read.
struct HtmlCounts {
  int elements = 0;           // elements opened (void ones included)
  int cells = 0;              // table cells, each as many as the rows and columns it spans
  int selectors = 0;          // selectors of the style sheets ("a, b {" counts 2)
  int ancestorSelectors = 0;  // of them those that look at ancestors or siblings ("div p", "ul > li")
  qint64 selectorWork = 0;    // those selectors matched against each element's ancestors
  // The browser's work of matching every selector against every element as
  // it reads the page (kMaxChangelogStyleWork); counted once the whole page
  // is read, 0 when reading stopped at another limit before.
  qint64 styleWork = 0;
  int longestWord = 0;     // characters between two places where the layout may end a line
  int formats = 0;         // elements of distinct names and formatting attributes, nested distinctly
  int pictures = 0;        // pictures ("img")
  int floats = 0;          // pictures and tables that float beside the text
  qint64 pictureWork = 0;  // for each picture, its paragraph's length before it, added up
  int anchors = 0;         // links and other elements named or titled ("href", "name", "id", "title")
};
// The style work that the browser may take to read a page: 20 million
// units. A unit is what comparing one class name of an element with one
// class of a selector takes the browser: about 8 ns of this machine class's
// processor, up to 18 ns with every core busy (bench/app,
// ChangelogStyleCost). A page at the limit is read in 0.16 s, 0.36 s with
// every core busy; the browser reads it twice (on trial and for the
// window), within the page's 2 s. The pages of compound classes
// over long class attributes count 1,300 to 4,200 million units (10 to 60
// s), the deep descendant selectors that fuzzing found 180 million.
//
// The browser matches the selectors of the page's style sheets against each
// element as it reads it, and again against each of the element's
// ancestors (to find what the element inherits): an element's style work is
// that of itself and of all its ancestors, and the page's is the sum over
// its elements (in a tree of 40 divisions inside one another the innermost
// is matched 40 times). Against one element (StyleWork in
// changelog_page.cpp) a selector costs:
// - kStyleCheck to be looked at, the browser's index taking each selector
//   to the elements it may match (by the element name or identifier its
//   last part names, else every element); kStyleNameTest more if it names
//   an element, and for each class or attribute test that its last part
//   tries on an element that has attributes kStyleAttributeTest,
//   kStyleAttribute for each attribute the element has (looked through by
//   name), kStyleValueName for each name of the attribute's value (a class
//   attribute of 250 names is compared name by name with each class the
//   selector tests) and a unit for every kStyleValueCharacters characters
//   of it. A last part that tests a class first stops at that test on an
//   element without the class;
// - a selector of several parts ("div p", "ul > li", "h1 + p", "h2 ~ p")
//   whose last part may match the element walks over the element's
//   ancestors, kStyleStep and the part's tests for each, and two more (for
//   the elements the browser adds around a stray row or cell); "+" and "~"
//   walk back over siblings too, each step kStyleStep and a unit for every
//   kStyleSiblings siblings the browser looks through to find it ("~" over
//   all the siblings before each element on the way);
// - a selector that may match: kStyleMatch for its rule, copied, weighed and
//   sorted, kStyleCheck for each part and pseudo-class, and
//   kStyleDeclaration for each declaration of the rule.
// Each weight is at least what its part of the work took the browser on
// this machine class, with every core busy, in units of the name compared.
inline constexpr qint64 kMaxChangelogStyleWork = 20'000'000;
inline constexpr qint64 kStyleCheck = 2;
inline constexpr qint64 kStyleNameTest = 6;
inline constexpr qint64 kStyleAttributeTest = 5;
inline constexpr qint64 kStyleAttribute = 1;
inline constexpr qint64 kStyleValueName = 1;
inline constexpr qint64 kStyleValueCharacters = 32;
inline constexpr qint64 kStyleStep = 8;
inline constexpr qint64 kStyleSiblings = 16;
inline constexpr qint64 kStyleMatch = 24;
inline constexpr qint64 kStyleDeclaration = 12;

struct HtmlLimits {
  int depth = 0;
  int tables = 0;
  int elements = 0;
  int cells = 0;
  int selectors = 0;
  int wordLength = 0;
  qint64 selectorWork = 0;
  int formats = 0;
  int pictures = 0;
  int floats = 0;
  qint64 pictureWork = 0;
  int anchors = 0;
  qint64 styleWork = kMaxChangelogStyleWork;
};
struct RebuiltHtml {
  QString page;          // empty when reading stopped at a limit
  HtmlNesting nesting;   // as far as the page was read
  HtmlCounts counts;     // as far as the page was read
  bool complete = true;  // false: a limit was passed and reading stopped there
};
RebuiltHtml RebuildHtml(QStringView html, const HtmlLimits& limits);
// The same with the change log's limits of elements, cells, style rules,
// pictures and word length.
RebuiltHtml RebuildHtml(QStringView html, int depthLimit, int tableLimit);

// A change log is headings, paragraphs and lists, at most a table or two.
// The text browser lays out nested tables in a time that grows steeply with
// their depth (40 take minutes), builds nested elements recursively (some
// thousand of them exhaust the stack) and takes minutes for 100,000 nested
// divisions, so a page that nests deeper than these limits is refused.
inline constexpr int kMaxChangelogDepth = 40;
inline constexpr int kMaxChangelogTables = 4;
// The browser matches every style selector against every element (one that
// looks at ancestors against each ancestor too), lays out a word longer than
// a line in a time that grows with the square of its length, and sizes
// every table cell against the others: 10,000 selectors over 10,000
// paragraphs take it 5 s, 100 selectors of 38 divisions over 300 chains of
// 40 nested divisions 93 s (about 1 µs for each ancestor of each element
// and each such selector), a word of 200,000 letters 2 s, a table of
// 160,000 cells 13 s, 1,000 rows of cells that span 100 rows 7 s. A change
// log stays far below these limits; a page beyond one is refused. A word
// ends where the layout may end a line (a space, a hyphen, between two
// Chinese characters; not at a no-break space); what the browser cannot
// break for reasons of style is counted on its document
// (ChangelogLayoutCounts).
inline constexpr int kMaxChangelogElements = 40000;
inline constexpr int kMaxChangelogCells = 2000;
inline constexpr int kMaxChangelogSelectors = 100;
inline constexpr int kMaxChangelogWordLength = 1000;
inline constexpr qint64 kMaxChangelogSelectorWork = 1'000'000;
// The browser keeps each distinct text format once, and finds one that many
// formats share a hash with (those differing in font family or colour) by
// comparing it with all of them: 15,000 spans of their own font family take
// it 7 s to read, of their own colour 0.9 s. A format is counted here for
// each distinct element name with its formatting attributes (style, class,
// colour, face, size) inside each distinct chain of such elements.
inline constexpr int kMaxChangelogFormats = 1000;
// The browser reads a picture in about 25 µs and then walks back over its
// paragraph so far (about 40 ns a character, 150 ns a picture): 20,000
// pictures in one paragraph take it 45 s, in paragraphs of 100 1 s. A
// picture counts its paragraph's characters before it and 4 for each
// picture before it. A picture or table that floats beside the text is
// placed against every other one: 2,000 floating pictures take 1 s, 4,000
// 9 s.
inline constexpr int kMaxChangelogPictures = 2000;
inline constexpr qint64 kMaxChangelogPictureWork = 2'000'000;
inline constexpr int kMaxChangelogFloats = 100;
// A link, or an element named or titled, gives its text a format of its
// own, which the browser reads in about 20 µs and keeps in about 3 kB:
// 39,000 links take it 0.8 s and 110 MB.
inline constexpr int kMaxChangelogAnchors = 5000;
// Numbers of sizes in attributes and style rules are kept to what a page
// can use: a cell padding of 100,000,000 pixels stalls the browser's layout
// for good, a span over 100 rows or columns multiplies the cells.
inline constexpr int kMaxChangelogLength = 1000;
inline constexpr int kMaxChangelogSpan = 100;
inline constexpr HtmlLimits kChangelogLimits{
    kMaxChangelogDepth,     kMaxChangelogTables,     kMaxChangelogElements,     kMaxChangelogCells,
    kMaxChangelogSelectors, kMaxChangelogWordLength, kMaxChangelogSelectorWork, kMaxChangelogFormats,
    kMaxChangelogPictures,  kMaxChangelogFloats,     kMaxChangelogPictureWork,  kMaxChangelogAnchors,
    kMaxChangelogStyleWork};

// What the browser's layout of a parsed page costs beyond its elements: the
// words it cannot break into lines (a no-break space, a space before a
// closing bracket, a line that may not wrap all join), the fonts it has to
// load (each size, family, weight and slant its own), and its work on the
// text (ChangelogLayoutWork).
struct LayoutCounts {
  qsizetype longestWord = 0;
  qint64 wordSquares = 0;  // the words' lengths squared, added up
  qsizetype fonts = 0;
  qint64 work = 0;           // the layout's work on the whole page
  qint64 paragraphWork = 0;  // on its costliest paragraph
  qint64 tableWork = 0;      // on its costliest table (those inside it included)
};
LayoutCounts ChangelogLayoutCounts(const QTextDocument& doc);
// 100 words at the length limit take the browser half a second; 39,000
// fonts in one paragraph minutes.
inline constexpr qint64 kMaxChangelogWordSquares = 100'000'000;
inline constexpr qsizetype kMaxChangelogFonts = 100;
// The layout's work on a paragraph, in units of what a Latin letter costs
// it, each price measured (bench/app/document_window_bench.cpp,
// ChangelogLayoutCost; the medians of three runs in units of a Latin
// letter, the largest rounded up):
// - a letter of Latin, Greek, Cyrillic, Armenian, Georgian or Hebrew, a
//   digit or a sign common to all scripts 1 (0.8 to 1.4);
// - an Arabic letter 2 (2.1);
// - a character of any other script 7 (Chinese, Korean, Thai 5.2 to 7.0, a
//   character no font holds 5.1, Devanagari 1.5);
// - a combining mark 4 (2.7 to 4.0);
// - a bidirectional embedding, override or isolate, or its end (U+202A to
//   U+202E, U+2066 to U+2069) 21 (isolates 19.8 to 20.9, embeddings 14.5
//   to 15.2): each starts a run of its own;
// - a place where the text changes its script, its direction or its format
//   14 (script 10.3 to 12.1, format 12.4 to 14.1; Latin to Hebrew counts
//   twice, measured 14 to 20), the layout shaping and placing each run of
//   its own;
// - a tab 22 (16.4 to 21.8);
// - an inline picture or a line break 30 (pictures 21.6 to 26.6, line
//   breaks 24.6 to 29.6; a picture's own format included);
// - a word longer than a line its length squared over 256;
// - text inside a table 4 times for each table around it (the layout sizes
//   every cell against the others and lays it out again: one cell 2.0, a
//   table of 8 cells 3.4 to 3.6, a table in a table 3.9 to 4.4).
// A Latin letter takes the layout 0.1 to 0.16 us: 2,000,000 units 0.2 to
// 0.3 s. A paragraph is laid out at once, the page a part at a time.
inline constexpr qint64 kPriceSimpleLetter = 1;
inline constexpr qint64 kPriceArabicLetter = 2;
inline constexpr qint64 kPriceOtherLetter = 7;
inline constexpr qint64 kPriceCombiningMark = 4;
inline constexpr qint64 kPriceBidiControl = 21;
inline constexpr qint64 kPriceRunChange = 14;
inline constexpr qint64 kPriceTab = 22;
inline constexpr qint64 kPriceObject = 30;
inline constexpr qint64 kMaxChangelogLayoutWork = 2'000'000;
inline constexpr qint64 kMaxChangelogParagraphWork = 250'000;
// The window lays out a table, with the tables inside it, in one step,
// which no answer to the user interrupts; narrow columns make it costlier
// than its units say (a letter in a table of 100 columns 0.3 us, idle, up
// to 1 us with every core busy): a table may take 250,000 units, 0.08 to
// 0.25 s.
inline constexpr qint64 kMaxChangelogTableWork = 250'000;
bool FitsChangelogLayout(const LayoutCounts& counts);

}  // namespace velta::start
