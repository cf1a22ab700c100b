// The script-facing declarations of ScriptStringList.
#include "scripting/ScriptStringList.h"

#include "platform/SaveFileCommit.h"
#include "scripting/ScriptError.h"
#include "scripting/ScriptLibrary.h"
#include "service/HyperParse.h"

#include <QFile>
#include <QSaveFile>

namespace wc {

namespace {

// The cast is static: the call's self must be a ScriptStringList.
ScriptStringList &List(ScriptObject &self) { return static_cast<ScriptStringList &>(self); }
ScriptStringList &List(const ScriptCallArgs &call) { return List(*call.self); }

int CheckedIndex(ScriptStringList &list, qint64 index, bool end = false)
{
    // The valid range is 0..Count-1, or 0..Count when end is set for insertion. With a Count of 3,
    // Insert(3, ...) appends, while Delete(3) raises an error.
    if (index < 0 || index > list.Lines().size() - (end ? 0 : 1))
        throw ScriptError {QStringLiteral("List index out of bounds (%1)").arg(index)};
    return int(index);
}

// A property's index arrives as it was written.
int CheckedIndex(ScriptStringList &list, const ScriptValue *index)
{
    // A property index reaches this overload as the raw script value, so its kind is checked here
    // before the range.
    if (!index->Is(ScriptValue::Kind::Integer))
        throw ScriptError {
            QStringLiteral("Type mismatch: Integer expected as list index, %1 found").arg(index->KindName())};
    return CheckedIndex(list, index->AsInt());
}

const QString &NameIndex(const ScriptValue *index)
{
    if (!index->Is(ScriptValue::Kind::String))
        throw ScriptError {QStringLiteral("Type mismatch: string expected as name, %1 found").arg(index->KindName())};
    return index->AsString();
}

// A list argument: nil or a freed list is an error, not an empty list.
ScriptStringList &ListArgument(const ScriptValue &value)
{
    // dynamic_cast yields null both for nil and for an object that is not a string list, so both
    // are rejected, as is a freed list.
    auto *list = dynamic_cast<ScriptStringList *>(value.AsObject());
    if (!list || list->Freed())
        throw ScriptError {QStringLiteral("A string list is needed, not nil")};
    return *list;
}

void LoadFromFile(ScriptStringList &list, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ScriptError {QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString())};
    // The whole line list is replaced with the decoded file, bypassing Add, so a sorted list is
    // sorted again afterwards.
    list.Lines() = SplitPageLines(DecodePageText(file.readAll()));
    if (list.Sorted())
        list.SetSorted(true);
}

void SaveToFile(ScriptStringList &list, const QString &fileName)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a separate file and only replaces the target when CommitWhole succeeds.
    // Lines are written as UTF-8, each ended by a newline.
    if (!file.open(QIODevice::WriteOnly) || file.write(list.Text().toUtf8()) < 0 || !CommitWhole(file))
        throw ScriptError {QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString())};
}

ScriptClass::Property Property(const QString &name, bool indexed,
    std::function<ScriptValue(ScriptObject &, const ScriptValue *)> get,
    std::function<void(ScriptObject &, const ScriptValue *, const ScriptValue &)> set = {})
{
    // Count and Names are declared with get only, leaving set empty.
    ScriptClass::Property property;
    property.name = name;
    property.indexed = indexed;
    property.get = std::move(get);
    property.set = std::move(set);
    return property;
}

void DeclareMethods(ScriptLibrary &library, ScriptClass *strings)
{
    // Wraps a procedure body so it fits the routine signature and returns an empty value.
    const auto none = [](auto &&fn) {
        return [fn](const ScriptCallArgs &call) {
            fn(call);
            return ScriptValue();
        };
    };
    library.AddMethod(strings, QStringLiteral("function Add(const S: string): Integer"),
        [](const ScriptCallArgs &call) { return ScriptValue::Int(List(call).Add(call.Str(0))); });
    library.AddMethod(strings, QStringLiteral("procedure Append(const S: string)"),
        none([](const ScriptCallArgs &call) { List(call).Add(call.Str(0)); }));
    library.AddMethod(strings, QStringLiteral("procedure Insert(Index: Integer; const S: string)"),
        none([](const ScriptCallArgs &call) {
            ScriptStringList &list = List(call);
            // Inserts at the given place even when Sorted is on, bypassing Add's ordering.
            list.Lines().insert(CheckedIndex(list, call.Int(0), true), call.Str(1));
        }));
    library.AddMethod(strings, QStringLiteral("procedure Delete(Index: Integer)"), none([](const ScriptCallArgs &call) {
        ScriptStringList &list = List(call);
        list.Lines().removeAt(CheckedIndex(list, call.Int(0)));
    }));
    library.AddMethod(
        strings, QStringLiteral("procedure Exchange(Index1, Index2: Integer)"), none([](const ScriptCallArgs &call) {
            ScriptStringList &list = List(call);
            // Both indexes are checked before the swap, so a bad second index leaves the list
            // unchanged.
            list.Lines().swapItemsAt(CheckedIndex(list, call.Int(0)), CheckedIndex(list, call.Int(1)));
        }));
    library.AddMethod(strings, QStringLiteral("procedure Clear"),
        none([](const ScriptCallArgs &call) { List(call).Lines().clear(); }));
    library.AddMethod(strings, QStringLiteral("function IndexOf(const S: string): Integer"),
        [](const ScriptCallArgs &call) { return ScriptValue::Int(List(call).IndexOf(call.Str(0))); });
    library.AddMethod(strings, QStringLiteral("function IndexOfName(const Name: string): Integer"),
        [](const ScriptCallArgs &call) { return ScriptValue::Int(List(call).IndexOfName(call.Str(0))); });
    library.AddMethod(strings, QStringLiteral("procedure LoadFromFile(const FileName: string)"),
        none([](const ScriptCallArgs &call) { LoadFromFile(List(call), call.Str(0)); }));
    library.AddMethod(strings, QStringLiteral("procedure SaveToFile(const FileName: string)"),
        none([](const ScriptCallArgs &call) { SaveToFile(List(call), call.Str(0)); }));
    library.AddMethod(
        strings, QStringLiteral("procedure Assign(Source: TStrings)"), none([](const ScriptCallArgs &call) {
            // The source lines are copied first, so Assign with the list itself as source works.
            // Assigning bypasses Add and does not re-sort.
            const QStringList lines = ListArgument(call.at(0)).Lines();
            List(call).Lines() = lines;
        }));
    library.AddMethod(
        strings, QStringLiteral("procedure AddStrings(Strings: TStrings)"), none([](const ScriptCallArgs &call) {
            // Copying before the loop keeps AddStrings(Self) from iterating a list it is growing.
            // Each line goes through Add and so respects Sorted.
            const QStringList lines = ListArgument(call.at(0)).Lines();
            for (const QString &line : lines)
                List(call).Add(line);
        }));
}

void DeclareProperties(ScriptLibrary &library, ScriptClass *strings)
{
    const QString text = QStringLiteral("string");
    library.AddProperty(strings,
        Property(QStringLiteral("Count"), false,
            [](ScriptObject &self, const ScriptValue *) { return ScriptValue::Int(List(self).Lines().size()); }),
        QStringLiteral("Integer"));
    library.AddProperty(strings,
        Property(
            QStringLiteral("Strings"), true,
            [](ScriptObject &self, const ScriptValue *index) {
                return ScriptValue::Str(List(self).Lines().at(CheckedIndex(List(self), index)));
            },
            [](ScriptObject &self, const ScriptValue *index, const ScriptValue &value) {
                // Writes in place without re-sorting, so a sorted list can fall out of order.
                List(self).Lines()[CheckedIndex(List(self), index)] = value.AsString();
            }),
        text);
    // Strings becomes the class's default property.
    strings->SetDefaultProperty(QStringLiteral("Strings"));
    library.AddProperty(strings,
        Property(
            QStringLiteral("Text"), false,
            [](ScriptObject &self, const ScriptValue *) { return ScriptValue::Str(List(self).Text()); },
            [](ScriptObject &self, const ScriptValue *, const ScriptValue &value) {
                List(self).SetText(value.AsString());
            }),
        text);
    library.AddProperty(strings,
        Property(
            QStringLiteral("CommaText"), false,
            [](ScriptObject &self, const ScriptValue *) { return ScriptValue::Str(List(self).CommaText()); },
            [](ScriptObject &self, const ScriptValue *, const ScriptValue &value) {
                List(self).SetCommaText(value.AsString());
            }),
        text);
    library.AddProperty(strings,
        Property(QStringLiteral("Names"), true,
            [](ScriptObject &self, const ScriptValue *index) {
                // Gives the name part of a name=value line, or an empty string when the line has
                // no '='.
                const QString line = List(self).Lines().at(CheckedIndex(List(self), index));
                return ScriptValue::Str(
                    line.contains(QLatin1Char('=')) ? line.section(QLatin1Char('='), 0, 0) : QString());
            }),
        text);
    library.AddProperty(strings,
        Property(
            QStringLiteral("Values"), true,
            [](ScriptObject &self, const ScriptValue *name) {
                return ScriptValue::Str(List(self).Value(NameIndex(name)));
            },
            [](ScriptObject &self, const ScriptValue *name, const ScriptValue &value) {
                // Assigning an empty value removes the entry, as SetValue does.
                List(self).SetValue(NameIndex(name), value.AsString());
            }),
        text);
}

} // namespace

void ScriptStringList::Declare(ScriptLibrary &library)
{
    // TPersistent has no members here; TStrings carries the methods and properties, and
    // TStringList adds construction and sorting.
    library.AddClass(QStringLiteral("TPersistent"), QStringLiteral("TObject"));
    ScriptClass *strings = library.AddClass(QStringLiteral("TStrings"), QStringLiteral("TPersistent"));
    DeclareMethods(library, strings);
    DeclareProperties(library, strings);
    ScriptClass *stringList = library.AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
    library.AddConstructor(stringList, QStringLiteral("constructor Create"),
        [stringList](const ScriptCallArgs &) { return std::make_shared<ScriptStringList>(stringList); });
    library.AddMethod(stringList, QStringLiteral("procedure Sort"), [](const ScriptCallArgs &call) {
        // Sorts once by switching Sorted on, then restores the previous setting, so later Adds
        // append unless Sorted was already on.
        const bool sorted = List(call).Sorted();
        List(call).SetSorted(true);
        List(call).SetSorted(sorted);
        return ScriptValue();
    });
    library.AddProperty(stringList,
        Property(
            QStringLiteral("Sorted"), false,
            [](ScriptObject &self, const ScriptValue *) { return ScriptValue::Bool(List(self).Sorted()); },
            [](ScriptObject &self, const ScriptValue *, const ScriptValue &value) {
                // Setting Sorted to true sorts the lines immediately.
                List(self).SetSorted(value.AsBool());
            }),
        QStringLiteral("Boolean"));
}

} // namespace wc
