#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace wc {

// One token of a tag after its name, e.g. href="x.htm": Raw is the whole
// token, Name the part before the first '=', Value the part after it with
// every double quote removed. A comment has one parameter whose Raw is the
// comment text (Name and Value empty).
struct THtmlParameter {
    QString Raw;
    QString Name;
    QString Value;
};

// One element of a page: a tag (Text = what stood between the angle
// brackets, TagName = its first token in capitals, e.g. A, /A, !--) or a run
// of text (TagName empty, no parameters, character references decoded).
struct THtmlInfo {
    bool IsTag = false;
    QString TagName;
    std::vector<THtmlParameter> Params;
    QString Text;
};

// The forgiving HTML tokenizer behind the page parser: cuts the text of a
// page into tag and text elements, in order, without building a tree and
// without ever failing. Lives on one thread; Execute() blocks the caller.
//
// Characters below 32 (line breaks, tabs) are dropped everywhere, so a line
// break inside a tag joins the tokens around it. A blank or '!' that would
// open a text element is not stored. Quotes are only understood as double
// quotes directly after '='.
//
// While it works, Execute() gives the user interface a turn (processes
// pending events) every KeepAliveMs of work, when called on the thread of the
// application object; other handlers may therefore run in the middle of a
// parse. They must leave this object alone meanwhile (its elements are
// incomplete); changing the list Lines points to is harmless, the run works
// on the lines as they were when it started.
class THyperParse {
public:
    // Input: the lines of a page (not owned), or a file to load (UTF-8 or
    // Windows-1252, see DecodePageText), which takes precedence when set.
    // Without either, or when the file cannot be read, there are no
    // elements.
    const QStringList *Lines = nullptr;
    QString FileName;
    // How often, in milliseconds of work, pending events are processed.
    int KeepAliveMs = 50;

    // Replaces the elements of the previous run with those of the input.
    void Execute();

    int Count() const { return int(m_items.size()); }
    // The element with the index (0-based); an empty text element when the
    // index is out of range.
    const THtmlInfo &Item(int index) const;
    const std::vector<THtmlInfo> &Items() const { return m_items; }

private:
    class Walker;
    std::vector<THtmlInfo> m_items;
    std::vector<char16_t> m_buffer; // the element being collected; reused from run to run
};

// Text of a page or file as it comes off the wire or the disk: UTF-8 when the
// bytes are valid UTF-8 (a leading byte order mark is dropped), otherwise the
// Windows-1252 code page older pages use.
QString DecodePageText(const QByteArray &bytes);

// Lines of a text split at CR LF, LF or CR. A break at the very end does not
// start another line; an empty text has no lines.
QStringList SplitPageLines(QStringView text);

} // namespace wc
