/*
 * Parses the line-based text form of a dialog template into a DialogTemplate. ParseDialogTemplate
 * cuts the text into lines, skips those starting with '#', and hands each other line to
 * ParseStatement, which reads it through a Statement with one token of lookahead supplied by a
 * Lexer. DIALOG has to be the first statement and may occur once; the others may follow in
 * whatever order. Errors pass up as a false return with a message in one shared string, to which
 * the line number is added at the top.
 */
#include "mensura/platform/dialog_template.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>

#include "mensura/platform/controls.h"

namespace mensura::ui {

namespace {

struct StyleName {
  const char* name;
  DWORD value;
};

// Names are matched exactly, case included, and their values are ORed together. Kinds such as the
// BS_ button types are numbers rather than single bits, so a control should name just one:
// BS_CHECKBOX (2) | BS_AUTOCHECKBOX (3) gives 3.
constexpr StyleName kStyleNames[] = {
    {"WS_OVERLAPPED", WS_OVERLAPPED},
    {"WS_POPUP", WS_POPUP},
    {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
    {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER},
    {"WS_DLGFRAME", WS_DLGFRAME},
    {"WS_VSCROLL", WS_VSCROLL},
    {"WS_HSCROLL", WS_HSCROLL},
    {"WS_SYSMENU", WS_SYSMENU},
    {"WS_THICKFRAME", WS_THICKFRAME},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME},
    {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
    {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
    {"DS_SETFONT", DS_SETFONT},
    {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_FIXEDSYS", DS_FIXEDSYS},
    {"DS_SHELLFONT", DS_SHELLFONT},
    {"DS_CENTER", DS_CENTER},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_RADIOBUTTON", BS_RADIOBUTTON},
    {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE},
    {"BS_GROUPBOX", BS_GROUPBOX},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_LEFTTEXT", BS_LEFTTEXT},
    {"ES_LEFT", ES_LEFT},
    {"ES_CENTER", ES_CENTER},
    {"ES_RIGHT", ES_RIGHT},
    {"ES_MULTILINE", ES_MULTILINE},
    {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    {"ES_READONLY", ES_READONLY},
    {"ES_NUMBER", ES_NUMBER},
    {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},
    {"SS_BLACKRECT", SS_BLACKRECT},
    {"SS_GRAYRECT", SS_GRAYRECT},
    {"SS_WHITERECT", SS_WHITERECT},
    {"SS_BLACKFRAME", SS_BLACKFRAME},
    {"SS_GRAYFRAME", SS_GRAYFRAME},
    {"SS_WHITEFRAME", SS_WHITEFRAME},
    {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP},
    {"SS_ETCHEDFRAME", SS_ETCHEDFRAME},
    {"SS_NOTIFY", SS_NOTIFY},
    {"SS_CENTERIMAGE", SS_CENTERIMAGE},
    {"SS_SUNKEN", SS_SUNKEN},
    {"LVS_ICON", LVS_ICON},
    {"LVS_REPORT", LVS_REPORT},
    {"LVS_SMALLICON", LVS_SMALLICON},
    {"LVS_LIST", LVS_LIST},
    {"LVS_SINGLESEL", LVS_SINGLESEL},
    {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
    {"LVS_SHAREIMAGELISTS", LVS_SHAREIMAGELISTS},
    {"LVS_AUTOARRANGE", LVS_AUTOARRANGE},
    {"LVS_ALIGNTOP", LVS_ALIGNTOP},
    {"LVS_ALIGNLEFT", LVS_ALIGNLEFT},
    {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER},
    {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
};

enum class Tok { End, Word, Number, String, Comma, Bar };

// text is filled for Word and String, number for Number; the default token is End.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  long long number = 0;
};

// Splits one line into tokens; reports the first malformed one.
class Lexer {
 public:
  // Keeps a view and no copy, so the line must outlive the lexer.
  explicit Lexer(std::string_view line) : m_s(line) {}

  // Returns false only for malformed input. The end of the line is a success that yields End, and
  // asking again yields End again.
  bool Next(Token* t, std::string* error) {
    while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\r')) ++m_i;
    *t = Token();
    if (m_i >= m_s.size()) return true;
    const char c = m_s[m_i];
    if (c == ',') {
      ++m_i;
      t->kind = Tok::Comma;
      return true;
    }
    if (c == '|') {
      ++m_i;
      t->kind = Tok::Bar;
      return true;
    }
    if (c == '"') {
      ++m_i;
      t->kind = Tok::String;
      for (;;) {
        if (m_i >= m_s.size()) {
          *error = "unterminated text";
          return false;
        }
        if (m_s[m_i] == '"') {
          // A doubled quote stands for one quote inside the text, so "say ""hi""" reads as say
          // "hi".
          if (m_i + 1 < m_s.size() && m_s[m_i + 1] == '"') {
            t->text += '"';
            m_i += 2;
            continue;
          }
          ++m_i;
          return true;
        }
        t->text += m_s[m_i++];
      }
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      // All letters and digits that follow are taken in, so 0x50 stays whole and 12abc is reported
      // as one bad number instead of splitting into a number and a word.
      const std::size_t start = m_i++;
      while (m_i < m_s.size() && std::isalnum(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
      const std::string digits(m_s.substr(start, m_i - start));
      errno = 0;
      char* end = nullptr;
      // Base 0 accepts C notation: 0x10 is 16, and 010 is octal and gives 8.
      const long long v = std::strtoll(digits.c_str(), &end, 0);
      // The range spans int and DWORD together, so that negative coordinates and style masks such
      // as 0x80000000 both pass. A lone '-' fails because strtoll consumes nothing of it.
      if (errno == ERANGE || end != digits.c_str() + digits.size() || v < std::numeric_limits<int>::min() ||
          v > static_cast<long long>(std::numeric_limits<DWORD>::max())) {
        *error = "bad number '" + digits + "'";
        return false;
      }
      t->kind = Tok::Number;
      t->number = v;
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = m_i;
      while (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '_')) ++m_i;
      t->kind = Tok::Word;
      t->text = std::string(m_s.substr(start, m_i - start));
      return true;
    }
    *error = std::string("unexpected character '") + c + "'";
    return false;
  }

 private:
  std::string_view m_s;
  std::size_t m_i = 0;
};

// Reads the tokens of a statement after its keyword.
class Statement {
 public:
  Statement(std::string_view line, std::string* error) : m_lex(line), m_error(error) {}

  // Loads the first token; it must succeed before the other readers look at m_tok. Each reader
  // checks the current token and then advances past it.
  bool Start() { return Advance(); }
  const Token& Peek() const { return m_tok; }

  bool Keyword(std::string* word) {
    if (m_tok.kind != Tok::Word) return Fail("a statement keyword expected");
    *word = m_tok.text;
    return Advance();
  }
  bool Comma() {
    if (m_tok.kind != Tok::Comma) return Fail("',' expected");
    return Advance();
  }
  bool OptionalComma(bool* had) {
    *had = m_tok.kind == Tok::Comma;
    return *had ? Advance() : true;
  }
  bool Int(int* v, const char* what) {
    // The lexer also lets DWORD values through, so the upper bound is checked here; its lower
    // bound already fits an int.
    if (m_tok.kind != Tok::Number || m_tok.number > std::numeric_limits<int>::max())
      return Fail(std::string(what) + " expected");
    *v = static_cast<int>(m_tok.number);
    return Advance();
  }
  bool Text(std::string* s, const char* what) {
    if (m_tok.kind != Tok::String) return Fail(std::string(what) + " (a quoted text) expected");
    *s = m_tok.text;
    return Advance();
  }
  // term { '|' term }, term = [NOT] (name | number)
  bool Style(DWORD* value, DWORD* removed) {
    *value = 0;
    if (removed) *removed = 0;
    for (;;) {
      bool negate = false;
      if (m_tok.kind == Tok::Word && m_tok.text == "NOT") {
        negate = true;
        if (!Advance()) return false;
      }
      DWORD term = 0;
      if (m_tok.kind == Tok::Number) {
        // A negative number wraps to its 32-bit pattern, so -1 sets every bit.
        term = static_cast<DWORD>(m_tok.number);
      } else if (m_tok.kind == Tok::Word) {
        std::optional<DWORD> found;
        for (const StyleName& n : kStyleNames)
          if (m_tok.text == n.name) found = n.value;
        if (!found) return Fail("unknown style name '" + m_tok.text + "'");
        term = *found;
      } else {
        return Fail("a style expected");
      }
      if (negate) {
        if (!removed) return Fail("NOT is allowed in control styles only");
        *removed |= term;
      } else {
        *value |= term;
      }
      if (!Advance()) return false;
      if (m_tok.kind != Tok::Bar) return true;
      // After a bar another term is required: a trailing '|' brings End to the top of the loop and
      // fails with "a style expected".
      if (!Advance()) return false;
    }
  }
  bool End() {
    if (m_tok.kind != Tok::End) return Fail("unexpected text at the end of the statement");
    return true;
  }
  bool Fail(const std::string& what) {
    // The first message wins, so a lexer error is not replaced by a vaguer one.
    if (m_error->empty()) *m_error = what;
    return false;
  }

 private:
  bool Advance() { return m_lex.Next(&m_tok, m_error); }

  Lexer m_lex;
  std::string* m_error;
  Token m_tok;
};

bool ParseStatement(std::string_view line, DialogTemplate* t, bool* sawDialog, std::string* error) {
  Statement st(line, error);
  std::string keyword;
  if (!st.Start()) return false;
  // Blank lines are accepted, even ahead of DIALOG.
  if (st.Peek().kind == Tok::End) return true;
  if (!st.Keyword(&keyword)) return false;
  if (!*sawDialog && keyword != "DIALOG") return st.Fail("the template must start with DIALOG");
  if (keyword == "DIALOG") {
    if (*sawDialog) return st.Fail("a second DIALOG statement");
    *sawDialog = true;
    // The && chain reads the fields strictly in order and stops at the first failure, as in DIALOG
    // 100, 0, 0, 180, 90.
    return st.Int(&t->id, "the dialog number") && st.Comma() && st.Int(&t->x, "x") && st.Comma() &&
           st.Int(&t->y, "y") && st.Comma() && st.Int(&t->cx, "width") && st.Comma() && st.Int(&t->cy, "height") &&
           st.End();
  }
  // Style clears its target first, so a repeated STYLE line replaces the earlier one instead of
  // adding to it.
  if (keyword == "STYLE") return st.Style(&t->style, nullptr) && st.End();
  if (keyword == "EXSTYLE") return st.Style(&t->exStyle, nullptr) && st.End();
  if (keyword == "CAPTION") {
    std::string s;
    if (!st.Text(&s, "the caption") || !st.End()) return false;
    t->caption = s;
    return true;
  }
  if (keyword == "FONT") {
    std::string face;
    if (!st.Int(&t->pointSize, "the point size") || !st.Comma() || !st.Text(&face, "the face name") || !st.End())
      return false;
    if (t->pointSize <= 0 || t->pointSize > 72) return st.Fail("point size out of range 1..72");
    t->faceName = face;
    return true;
  }
  if (keyword == "CONTROL") {
    if (t->items.size() >= kMaxDialogItems) return st.Fail("too many controls");
    DialogItemTemplate item;
    std::string text;
    std::string cls;
    DWORD removed = 0;
    // item is a local that joins the list only after the whole line has parsed, so a bad line
    // leaves no half-read control behind.
    if (!st.Text(&text, "the control text") || !st.Comma() || !st.Int(&item.id, "the control id") || !st.Comma() ||
        !st.Text(&cls, "the control class") || !st.Comma() || !st.Style(&item.style, &removed) || !st.Comma() ||
        !st.Int(&item.x, "x") || !st.Comma() || !st.Int(&item.y, "y") || !st.Comma() || !st.Int(&item.cx, "width") ||
        !st.Comma() || !st.Int(&item.cy, "height"))
      return false;
    bool more = false;
    // The extended style after the height is optional, but a comma there makes it mandatory.
    if (!st.OptionalComma(&more)) return false;
    if (more && !st.Style(&item.exStyle, nullptr)) return false;
    if (!st.End()) return false;
    // Controls are visible children by default, and NOT wins over a plain term wherever it stands
    // in the line. BS_GROUPBOX | NOT WS_VISIBLE gives a hidden group box, whereas NOT WS_CHILD has
    // no effect because that bit is put back last.
    item.style = ((item.style | WS_CHILD | WS_VISIBLE) & ~removed) | WS_CHILD;
    item.text = text;
    item.className = cls;
    t->items.push_back(std::move(item));
    return true;
  }
  return st.Fail("unknown statement '" + keyword + "'");
}

}  // namespace

// out is reset first and filled as lines are read, so after a failure it may hold part of the
// template. error may be null; out may not.
bool ParseDialogTemplate(std::string_view text, DialogTemplate* out, std::string* error) {
  std::string scratch;
  std::string& err = error ? *error : scratch;
  err.clear();
  *out = DialogTemplate();
  bool sawDialog = false;
  int lineNo = 0;
  std::size_t pos = 0;
  // pos may equal the size: text ending in a newline gives one last empty line, and empty text
  // still runs once and then fails for want of DIALOG.
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    ++lineNo;
    // '#' marks a comment only as the first non-blank character; later in a line, outside quotes,
    // it is an unexpected character.
    std::size_t first = line.find_first_not_of(" \t\r");
    const bool comment = first != std::string_view::npos && line[first] == '#';
    if (!comment && !ParseStatement(line, out, &sawDialog, &err)) {
      err = "line " + std::to_string(lineNo) + ": " + err;
      return false;
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  if (!sawDialog) {
    err = "no DIALOG statement";
    return false;
  }
  if (out->cx <= 0 || out->cy <= 0) {
    err = "the dialog has no size";
    return false;
  }
  return true;
}

}  // namespace mensura::ui
