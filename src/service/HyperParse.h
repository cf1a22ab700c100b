#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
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
// parse and must leave this object and its Lines alone meanwhile.
class THyperParse {
public:
    THyperParse();
    ~THyperParse();
    THyperParse(const THyperParse &) = delete;
    THyperParse &operator=(const THyperParse &) = delete;

    // Input: the lines of a page (not owned, must outlive Execute()), or a
    // file to load, which takes precedence when set. Without either the
    // result is empty.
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
    struct Scratch;
    std::vector<THtmlInfo> m_items;
    std::unique_ptr<Scratch> m_scratch;
};

// Text of a page or file as it comes off the wire or the disk: UTF-8 when the
// bytes are valid UTF-8 (a leading byte order mark is dropped), otherwise the
// Windows-1252 code page older pages use.
QString DecodePageText(const QByteArray &bytes);

// Lines of a text split at CR LF, LF or CR. A break at the very end does not
// start another line; an empty text has no lines.
QStringList SplitPageLines(QStringView text);

} // namespace wc
