// The batch planner: a host tool the build makes first and runs before it
// compiles a target whose sources are compiled in batches (Velta.cmake,
// velta_plan_batches). It reads the target's plan, reads the current text of
// every candidate file and decides which files share their batch and which
// are compiled on their own, so that an edit re-decides it at the next build.
//
// A file is compiled on its own when it could change what another file of
// its batch means, or be changed by one:
// - it leaves a macro defined (a #define without its #undef) or a #pragma
//   open (pack, diagnostic, visibility or any other pragma without its pop);
// - it includes the output of Qt's moc;
// - it has a using-directive (other than of std's literal namespaces) or a
//   using-declaration at namespace scope;
// - it defines a file-local name (a member of an anonymous namespace, a
//   static function or variable, a constant at namespace scope) that another
//   candidate of the target defines or uses;
// - (test files) it declares anything at global scope or in a namespace that
//   is not named after the file, opens an anonymous namespace or declares
//   something static at namespace scope, or opens no namespace named after
//   the file.
// Files are checked in their order; a file set apart no longer counts for
// the files after it.
//
// The plan (one line each):   target <name> / kind library|test /
//   group <batch file> / member <source>|<file that stands for it>
// with a batch file for each 8 members. The files that share a batch fill the
// batch files in their order; every member gets its own file, which includes
// the member when it is compiled on its own and is empty otherwise. A file is written only
// when its text changes, so that the build recompiles only what changed.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace batch_planner {

struct Token {
  enum Kind { Ident, Punct, Literal } kind;
  std::string text;
};

// What one source file contains that matters for sharing a batch.
struct Analysis {
  std::vector<Token> tokens;
  std::set<std::string> used;                    // identifiers not after . or ->
  std::map<std::string, std::string> fileLocal;  // file-local name -> what it is
  std::string aloneReason;                       // non-empty: compiled on its own
  // Non-empty: what the file leaves to the text after it (a macro, a pragma,
  // a using-declaration, a test file's names outside its own namespace). It
  // then shares a batch only as its last file, where no file follows it.
  std::string leakReason;
  // Where the first of those stands, and the file's last #include: a place
  // in the text, before token k (2k) or at token k (2k + 1), times 2^20,
  // plus the directive's number among the directives there.
  uint64_t leakAt = UINT64_MAX;
  uint64_t lastInclude = 0;
};

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The text with line continuations joined and comments replaced by a space
// (newlines kept), string and character literals kept as they are.
std::string StripComments(const std::string& in) {
  std::string joined;
  joined.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (in[i] == '\\' && i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
      i += 2;
      continue;
    }
    joined += in[i];
  }
  std::string out;
  out.reserve(joined.size());
  const size_t n = joined.size();
  size_t i = 0;
  while (i < n) {
    const char c = joined[i];
    if (c == '/' && i + 1 < n && joined[i + 1] == '/') {
      while (i < n && joined[i] != '\n') ++i;
      out += ' ';
    } else if (c == '/' && i + 1 < n && joined[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(joined[i] == '*' && joined[i + 1] == '/')) {
        if (joined[i] == '\n') out += '\n';
        ++i;
      }
      i += 2;
      out += ' ';
    } else if (c == 'R' && i + 1 < n && joined[i + 1] == '"' &&
               (i == 0 || !IsIdentChar(joined[i - 1]) || joined[i - 1] == 'u' || joined[i - 1] == 'U' ||
                joined[i - 1] == 'L' || joined[i - 1] == '8')) {
      // A raw string: R"delim( ... )delim".
      const size_t open = joined.find('(', i + 2);
      if (open == std::string::npos) {
        out += joined.substr(i);
        break;
      }
      const std::string end = ")" + joined.substr(i + 2, open - i - 2) + "\"";
      const size_t close = joined.find(end, open + 1);
      const size_t stop = close == std::string::npos ? n : close + end.size();
      out += "R\"\"";
      for (size_t k = i; k < stop; ++k) {
        if (joined[k] == '\n') out += '\n';
      }
      i = stop;
    } else if (c == '"' || (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(joined[i - 1]))))) {
      // A literal (a quote after a digit is a digit separator).
      out += c;
      ++i;
      while (i < n && joined[i] != c && joined[i] != '\n') {
        if (joined[i] == '\\' && i + 1 < n) {
          out += joined[i++];
        }
        out += joined[i++];
      }
      if (i < n && joined[i] == c) out += joined[i++];
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

void Tokenize(const std::string& line, std::vector<Token>& out) {
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (IsIdentStart(c)) {
      size_t j = i;
      while (j < n && IsIdentChar(line[j])) ++j;
      std::string word = line.substr(i, j - i);
      // An encoding prefix of a literal belongs to the literal.
      if (j < n && (line[j] == '"' || line[j] == '\'') &&
          (word == "u" || word == "U" || word == "L" || word == "u8" || word == "R" || word == "uR" || word == "UR" ||
           word == "LR" || word == "u8R")) {
        i = j;
        continue;
      }
      out.push_back({Token::Ident, std::move(word)});
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
      size_t j = i + 1;
      while (j < n && (IsIdentChar(line[j]) || line[j] == '.' || line[j] == '\'' ||
                       ((line[j] == '+' || line[j] == '-') &&
                        (line[j - 1] == 'e' || line[j - 1] == 'E' || line[j - 1] == 'p' || line[j - 1] == 'P')))) {
        ++j;
      }
      out.push_back({Token::Literal, line.substr(i, j - i)});
      i = j;
    } else if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < n && line[j] != c) {
        if (line[j] == '\\') ++j;
        ++j;
      }
      out.push_back({Token::Literal, line.substr(i, std::min(j + 1, n) - i)});
      i = j + 1;
    } else if (c == ':' && i + 1 < n && line[i + 1] == ':') {
      out.push_back({Token::Punct, "::"});
      i += 2;
    } else if (c == '-' && i + 1 < n && line[i + 1] == '>') {
      out.push_back({Token::Punct, "->"});
      i += 2;
    } else {
      out.push_back({Token::Punct, std::string(1, c)});
      ++i;
    }
  }
}

const std::set<std::string>& Keywords() {
  static const std::set<std::string> k = {
      "alignas",  "alignof",  "auto",      "bool",      "char",      "char8_t",  "char16_t", "char32_t",
      "class",    "const",    "consteval", "constexpr", "constinit", "decltype", "double",   "enum",
      "explicit", "extern",   "float",     "friend",    "inline",    "int",      "long",     "mutable",
      "noexcept", "operator", "short",     "signed",    "static",    "struct",   "template", "thread_local",
      "typename", "union",    "unsigned",  "using",     "virtual",   "void",     "volatile", "wchar_t"};
  return k;
}

// The name a declaration at namespace scope declares: the identifier before
// the first top-level (, =, [, {, ; or :, unless it is qualified (a member
// defined out of its class) or an operator. Empty when there is none.
std::string DeclaredName(const std::vector<Token>& d, bool* isFunction) {
  int depth = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    const std::string& t = d[i].text;
    if (d[i].kind != Token::Punct) {
      if (t == "operator") return {};
      continue;
    }
    if (t == "[" && i + 1 < d.size() && d[i + 1].text == "[") {
      // An attribute.
      int b = 0;
      for (; i < d.size(); ++i) {
        if (d[i].text == "[") ++b;
        if (d[i].text == "]" && --b == 0) break;
      }
      continue;
    }
    if (t == "<") ++depth;
    if (t == ">" && depth > 0) --depth;
    if (depth > 0) continue;
    if (t == "(" || t == "=" || t == "[" || t == "{" || t == ";" || t == ":" || t == ",") {
      if (i == 0 || d[i - 1].kind != Token::Ident || Keywords().count(d[i - 1].text)) return {};
      if (i >= 2 && d[i - 2].text == "::") return {};
      if (isFunction) *isFunction = t == "(";
      return d[i - 1].text;
    }
  }
  return {};
}

// Whether the word stands among the declaration's specifiers: at the top
// level, before its initializer or body.
bool Has(const std::vector<Token>& d, const char* word) {
  int paren = 0;
  for (const Token& t : d) {
    if (paren == 0 && (t.text == "{" || t.text == "=")) return false;
    if (t.text == "(" || t.text == "<") ++paren;
    if ((t.text == ")" || t.text == ">") && paren > 0) --paren;
    if (paren == 0 && t.kind == Token::Ident && t.text == word) return true;
  }
  return false;
}

// A scope the walk is in at namespace level.
struct Scope {
  enum Kind { Global, Named, Anonymous, Linkage } kind;
  std::string name;  // the last component of a named namespace
};

class FileWalker {
 public:
  FileWalker(Analysis& a, bool test, const std::string& stem) : A(a), Test(test), Stem(stem) {}

  void Run() {
    std::vector<Scope> scopes{{Scope::Global, {}}};
    std::vector<Token> decl;
    const std::vector<Token>& t = A.tokens;
    size_t i = 0;
    while (i < t.size()) {
      At = i;
      const Token& tok = t[i];
      if (tok.text == "}") {
        // The end of a namespace or linkage block (ending a declaration that
        // had no semicolon, such as a macro's).
        if (!decl.empty()) Declaration(decl, scopes);
        decl.clear();
        if (scopes.size() > 1) scopes.pop_back();
        ++i;
        continue;
      }
      if (tok.text == ";" && decl.empty()) {
        ++i;
        continue;
      }
      if (tok.text == ";") {
        Declaration(decl, scopes);
        decl.clear();
        ++i;
        continue;
      }
      if (tok.text == "{") {
        // A namespace or linkage block opens a scope; anything else is a body
        // (class, function, enumeration, initializer) skipped whole.
        size_t k = 0;
        if (k < decl.size() && decl[k].text == "inline") ++k;
        if (k < decl.size() && decl[k].text == "namespace") {
          std::string last;
          for (size_t m = k + 1; m < decl.size(); ++m) {
            if (decl[m].kind == Token::Ident && decl[m].text != "inline") last = decl[m].text;
          }
          if (last.empty()) {
            scopes.push_back({Scope::Anonymous, {}});
            if (Test) SetLeak("opens an anonymous namespace");
          } else {
            scopes.push_back({Scope::Named, last});
            if (last == Stem) OwnNamespace = true;
          }
          decl.clear();
          ++i;
          continue;
        }
        if (decl.size() == 2 && decl[0].text == "extern" && decl[1].kind == Token::Literal) {
          scopes.push_back({Scope::Linkage, {}});
          decl.clear();
          ++i;
          continue;
        }
        const size_t end = SkipBody(i);
        const bool continues = Has(decl, "class") || Has(decl, "struct") || Has(decl, "union") || Has(decl, "enum") ||
                               HasTopLevel(decl, "=") || decl.empty();
        std::vector<Token> body(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(end));
        for (const Token& b : body) decl.push_back(b);
        i = end;
        if (!continues) {
          Declaration(decl, scopes);
          decl.clear();
        }
        continue;
      }
      decl.push_back(tok);
      ++i;
    }
    if (!decl.empty()) Declaration(decl, scopes);
    if (Test && !OwnNamespace) SetLeak("opens no namespace named " + Stem);
  }

  bool OwnNamespace = false;

 private:
  // The index after the brace that closes the one at i.
  size_t SkipBody(size_t i) const {
    int depth = 0;
    for (; i < A.tokens.size(); ++i) {
      if (A.tokens[i].text == "{") ++depth;
      if (A.tokens[i].text == "}" && --depth == 0) return i + 1;
    }
    return i;
  }

  static bool HasTopLevel(const std::vector<Token>& d, const char* p) {
    int paren = 0;
    for (const Token& t : d) {
      if (t.text == "(" || t.text == "[") ++paren;
      if ((t.text == ")" || t.text == "]") && paren > 0) --paren;
      if (paren == 0 && t.kind == Token::Punct && t.text == p) return true;
    }
    return false;
  }

  void SetLeak(const std::string& why) {
    A.leakAt = std::min<uint64_t>(A.leakAt, (2 * uint64_t{At} + 1) << 20);
    if (A.leakReason.empty()) A.leakReason = why;
  }

  void Declaration(std::vector<Token> d, const std::vector<Scope>& scopes) {
    // A template's parameter list says nothing about the name.
    while (d.size() > 1 && d[0].text == "template" && d[1].text == "<") {
      int depth = 0;
      size_t k = 1;
      for (; k < d.size(); ++k) {
        if (d[k].text == "<") ++depth;
        if (d[k].text == ">" && --depth == 0) break;
      }
      d.erase(d.begin(), d.begin() + static_cast<long>(std::min(k + 1, d.size())));
    }
    if (d.empty()) return;
    bool anonymous = false;
    bool ownNamespace = false;
    bool global = true;
    for (const Scope& s : scopes) {
      if (s.kind == Scope::Anonymous) anonymous = true;
      if (s.kind == Scope::Named) {
        global = false;
        if (s.name == Stem) ownNamespace = true;
      }
      if (s.kind == Scope::Anonymous) global = false;
    }
    if (d[0].text == "static_assert") return;
    if (d[0].text == "namespace") {
      // A namespace alias.
      if (d.size() > 1 && anonymous) A.fileLocal[d[1].text] = "a namespace alias in an anonymous namespace";
      if (Test && !ownNamespace)
        SetLeak("declares the namespace alias " + (d.size() > 1 ? d[1].text : "") +
                (global ? " at global scope" : " outside namespace " + Stem));
      return;
    }
    if (Test && !ownNamespace && d[0].text != "using") {
      bool fn = false;
      std::string name = DeclaredName(d, &fn);
      if (name.empty() && !d.empty()) name = d[0].text;
      SetLeak("declares " + name + (global ? " at global scope" : " outside namespace " + Stem));
    }
    if (d[0].text == "using") {
      if (d.size() > 1 && d[1].text == "namespace") {
        std::string target;
        for (size_t k = 2; k < d.size(); ++k) target += d[k].text;
        const bool literals = target.rfind("std::", 0) == 0 && target.size() >= 8 &&
                              target.compare(target.size() - 8, 8, "literals") == 0;
        if (!literals && !(Test && ownNamespace)) SetLeak("has the using-directive using namespace " + target);
        return;
      }
      if (d.size() > 2 && d[2].text == "=") {
        if (anonymous) A.fileLocal[d[1].text] = "a type alias in an anonymous namespace";
        if (Test && !ownNamespace) {
          SetLeak("declares " + d[1].text + (global ? " at global scope" : " outside namespace " + Stem));
        }
        return;
      }
      if (!(Test && ownNamespace)) {
        std::string what;
        for (size_t k = 1; k < d.size(); ++k) what += d[k].text;
        SetLeak("has the using-declaration using " + what + " at namespace scope");
      }
      return;
    }
    // A class, union or enumeration: its name (and an unscoped enumeration's
    // values) are file-local in an anonymous namespace.
    size_t k = 0;
    while (k < d.size() && (d[k].text == "typedef" || d[k].text == "static" || d[k].text == "const")) ++k;
    if (k < d.size() &&
        (d[k].text == "class" || d[k].text == "struct" || d[k].text == "union" || d[k].text == "enum")) {
      const bool isEnum = d[k].text == "enum";
      bool scoped = false;
      ++k;
      if (isEnum && k < d.size() && (d[k].text == "class" || d[k].text == "struct")) {
        scoped = true;
        ++k;
      }
      while (k + 1 < d.size() && d[k].text == "[" && d[k + 1].text == "[") {
        int b = 0;
        for (; k < d.size(); ++k) {
          if (d[k].text == "[") ++b;
          if (d[k].text == "]" && --b == 0) break;
        }
        ++k;
      }
      if (k < d.size() && d[k].kind == Token::Ident && anonymous) {
        A.fileLocal[d[k].text] = "a type in an anonymous namespace";
      }
      if (isEnum && !scoped && anonymous) {
        // The values: each identifier that starts an item of the list.
        size_t open = k;
        while (open < d.size() && d[open].text != "{") ++open;
        int depth = 0;
        bool itemStart = true;
        for (size_t m = open; m < d.size(); ++m) {
          if (d[m].text == "{" || d[m].text == "(") ++depth;
          if (d[m].text == "}" || d[m].text == ")") --depth;
          if (depth == 1 && d[m].text == ",") {
            itemStart = true;
          } else if (depth == 1 && itemStart && d[m].kind == Token::Ident) {
            A.fileLocal[d[m].text] = "an enumeration value in an anonymous namespace";
            itemStart = false;
          }
        }
      }
      // `static struct {...} name;` and the like: the declarator after the body.
      if (d.back().kind == Token::Ident && (anonymous || Has(d, "static"))) {
        A.fileLocal[d.back().text] = "a file-local variable";
      }
      return;
    }
    bool isFunction = false;
    const std::string name = DeclaredName(d, &isFunction);
    if (name.empty()) return;
    if (anonymous) {
      A.fileLocal[name] = isFunction ? "a function in an anonymous namespace" : "a variable in an anonymous namespace";
      return;
    }
    if (Has(d, "static")) {
      if (Test) SetLeak("declares " + name + " static at namespace scope");
      A.fileLocal[name] = isFunction ? "a static function" : "a static variable";
      return;
    }
    if (!isFunction && (Has(d, "const") || Has(d, "constexpr")) && !Has(d, "inline") && !Has(d, "extern")) {
      A.fileLocal[name] = "a constant at namespace scope";
    }
  }

  Analysis& A;
  bool Test;
  std::string Stem;
  size_t At = 0;  // the token the walk is at
};

// Whether the preprocessor line t (trimmed) is the directive word.
bool IsDirective(const std::string& t, const char* word) {
  size_t k = 1;
  while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
  const size_t n = std::strlen(word);
  return t.compare(k, n, word) == 0 && (k + n == t.size() || !IsIdentChar(t[k + n]));
}

// The preprocessor lines: macros left defined, pragmas left open, moc output.
void CheckDirectives(const std::vector<std::string>& directives, Analysis& a) {
  std::map<std::string, int> defined;
  int pack = 0, diagnostic = 0, options = 0, visibility = 0;
  std::string other;
  for (const std::string& line : directives) {
    std::istringstream in(line.substr(1));
    std::string word;
    in >> word;
    std::string rest;
    std::getline(in, rest);
    rest = Trim(rest);
    if (word == "define") {
      size_t e = 0;
      while (e < rest.size() && IsIdentChar(rest[e])) ++e;
      defined[rest.substr(0, e)] = 1;
    } else if (word == "undef") {
      defined.erase(Trim(rest));
    } else if (word == "include") {
      if (rest.find("moc") != std::string::npos) {
        if (a.aloneReason.empty()) a.aloneReason = "includes the output of Qt's moc (" + rest + ")";
      }
    } else if (word == "pragma") {
      std::string compact;
      for (char c : rest) {
        if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
      }
      if (compact == "once") continue;
      if (compact.rfind("pack(push", 0) == 0) {
        ++pack;
      } else if (compact.rfind("pack(pop", 0) == 0) {
        --pack;
      } else if (compact == "GCCdiagnosticpush" || compact == "clangdiagnosticpush") {
        ++diagnostic;
      } else if (compact == "GCCdiagnosticpop" || compact == "clangdiagnosticpop") {
        --diagnostic;
      } else if (compact.rfind("GCCdiagnostic", 0) == 0 || compact.rfind("clangdiagnostic", 0) == 0) {
        if (diagnostic <= 0 && other.empty()) other = rest;
      } else if (compact == "GCCpush_options") {
        ++options;
      } else if (compact == "GCCpop_options") {
        --options;
      } else if (compact.rfind("GCCvisibilitypush", 0) == 0) {
        ++visibility;
      } else if (compact == "GCCvisibilitypop") {
        --visibility;
      } else if (other.empty()) {
        other = rest;
      }
    }
  }
  // A macro reaches only the text after it; a pragma can reach what the
  // compiler does at the end of the translation unit as well.
  if (!defined.empty() && a.leakReason.empty())
    a.leakReason = "leaves the macro " + defined.begin()->first + " defined";
  std::string why;
  if (pack > 0)
    why = "leaves #pragma pack open";
  else if (diagnostic > 0 || options > 0 || visibility > 0)
    why = "leaves a #pragma push open";
  else if (!other.empty())
    why = "has #pragma " + other + ", which outlives the file";
  if (!why.empty() && a.aloneReason.empty()) a.aloneReason = why;
}

bool Analyse(const std::string& path, bool test, Analysis& a) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string text = StripComments(buf.str());
  std::vector<std::string> directives;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string t = Trim(line);
    if (!t.empty() && t[0] == '#') {
      // Where each directive stands among the tokens, for the macros and
      // the includes.
      const uint64_t here = ((2 * uint64_t{a.tokens.size()}) << 20) + directives.size();
      if (IsDirective(t, "include")) a.lastInclude = here;
      if (IsDirective(t, "define")) a.leakAt = std::min(a.leakAt, here);
      directives.push_back(t);
      continue;
    }
    Tokenize(line, a.tokens);
  }
  for (size_t i = 0; i < a.tokens.size(); ++i) {
    if (a.tokens[i].kind != Token::Ident) continue;
    if (i > 0 && (a.tokens[i - 1].text == "." || a.tokens[i - 1].text == "->")) continue;
    a.used.insert(a.tokens[i].text);
  }
  CheckDirectives(directives, a);
  FileWalker w(a, test, fs::path(path).stem().string());
  w.Run();
  return true;
}

void WriteIfChanged(const fs::path& p, const std::string& content) {
  std::ifstream in(p, std::ios::binary);
  if (in) {
    std::stringstream old;
    old << in.rdbuf();
    if (old.str() == content) return;
  }
  in.close();
  fs::create_directories(p.parent_path());
  const fs::path tmp = p.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

std::string Relative(const fs::path& from_dir, const fs::path& file) {
  return fs::path(file).lexically_relative(from_dir).generic_string();
}

struct Member {
  std::string source;
  std::string standIn;
  size_t group;
  Analysis analysis;
  bool alone = false;
};

int Plan(const std::string& planPath) {
  std::ifstream in(planPath);
  if (!in) {
    std::cerr << "batch planner: cannot read " << planPath << "\n";
    return 1;
  }
  std::string target, kind, line;
  std::vector<std::string> groups;
  std::vector<Member> members;
  while (std::getline(in, line)) {
    const size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    const std::string key = line.substr(0, sp), value = line.substr(sp + 1);
    if (key == "target") target = value;
    if (key == "kind") kind = value;
    if (key == "group") groups.push_back(value);
    if (key == "member") {
      const size_t bar = value.find('|');
      members.push_back({value.substr(0, bar), value.substr(bar + 1), 0, {}, false});
    }
  }
  const bool test = kind == "test";
  for (Member& m : members) {
    if (!Analyse(m.source, test, m.analysis)) {
      std::cerr << "batch planner: cannot read " << m.source << "\n";
      return 1;
    }
    Analysis& a = m.analysis;
    // What stands before an #include reaches the included text, which an
    // earlier file of the batch may have read already.
    if (a.aloneReason.empty() && !a.leakReason.empty() && a.leakAt < a.lastInclude)
      a.aloneReason = a.leakReason + " before its last #include";
    if (!a.aloneReason.empty()) m.alone = true;
  }
  // File-local names another candidate of the target defines or uses.
  for (Member& m : members) {
    if (m.alone) continue;
    for (const auto& [name, what] : m.analysis.fileLocal) {
      for (const Member& o : members) {
        if (&o == &m || o.alone || !o.analysis.used.count(name)) continue;
        m.alone = true;
        m.analysis.aloneReason = "defines " + name + " (" + what + "), which " +
                                 fs::path(o.source).filename().string() + " of " + target + " defines or uses too";
        break;
      }
      if (m.alone) break;
    }
  }
  // The files that share a batch fill the batch files in their order, 8
  // each (9 where one would be left over); the batch files left over stay
  // empty. A file that leaves something to the text after it is the last
  // file of a batch, one to a batch; those left over, and a file that would
  // be alone in its batch, are compiled on their own.
  std::vector<Member*> shared, last;
  for (Member& m : members) {
    if (!m.alone) (m.analysis.leakReason.empty() ? shared : last).push_back(&m);
  }
  size_t batches = shared.size() / 8 + (shared.size() % 8 > 1 ? 1 : 0);
  if (batches == 0 && !shared.empty() && !last.empty()) batches = 1;
  for (size_t k = 0; k < shared.size(); ++k) {
    if (batches == 0) {
      shared[k]->alone = true;
      shared[k]->analysis.aloneReason = "is the only file left for its batch";
    } else {
      shared[k]->group = std::min(k / 8, batches - 1);
    }
  }
  for (size_t k = 0; k < last.size(); ++k) {
    if (k < batches) {
      last[k]->group = k;
    } else {
      last[k]->alone = true;
      last[k]->analysis.aloneReason =
          last[k]->analysis.leakReason + ", and no batch of " + target + " has its last place free";
    }
  }
  try {
    for (size_t g = 0; g < groups.size(); ++g) {
      const fs::path batch(groups[g]);
      std::string content = "// Generated by the batch planner: files of " + target + " compiled as one.\n";
      for (const bool leaks : {false, true}) {
        for (const Member& m : members) {
          if (m.group == g && !m.alone && m.analysis.leakReason.empty() != leaks)
            content += "#include \"" + Relative(batch.parent_path(), m.source) + "\"\n";
        }
      }
      WriteIfChanged(batch, content);
    }
    for (const Member& m : members) {
      const fs::path standIn(m.standIn);
      std::string content;
      if (m.alone) {
        content = "// Generated by the batch planner: compiled on its own, because the file " + m.analysis.aloneReason +
                  ".\n#include \"" + Relative(standIn.parent_path(), m.source) + "\"\n";
      } else {
        // scripts/check_batches.sh compiles the member on its own by this line.
        content = "// Generated by the batch planner: the file is compiled in " +
                  fs::path(groups[m.group]).filename().string() +
                  (m.analysis.leakReason.empty() ? std::string()
                                                 : ", as its last file, because it " + m.analysis.leakReason) +
                  ".\n// batched: " + Relative(standIn.parent_path(), m.source) + "\n";
      }
      WriteIfChanged(standIn, content);
    }
  } catch (const std::exception& e) {
    std::cerr << "batch planner: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace batch_planner

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velta_batch_planner <plan>\n";
    return 2;
  }
  return batch_planner::Plan(argv[1]);
}
