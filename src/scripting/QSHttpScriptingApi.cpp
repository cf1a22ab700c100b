// What scripts see of the host: the declarations of TQSHttp,
// TQSHttpParser and TQSHttpScripting, bound to the operations of the same
// names, and the routines every script has.
#include "scripting/QSHttpScripting.h"

#include "scripting/ScriptError.h"
#include "scripting/ScriptLibrary.h"
#include "scripting/ScriptStandardRoutines.h"
#include "scripting/ScriptStringList.h"

namespace wc {

namespace {

class HostObject : public ScriptObject {
public:
    HostObject(const ScriptClass *cls, TQSHttpScripting *host)
        : m_class(cls)
        , m_host(host)
    {
    }
    const ScriptClass *Class() const override { return m_class; }
    TQSHttpScripting &Host() const { return *m_host; }

private:
    const ScriptClass *m_class;
    TQSHttpScripting *m_host;
};

// Casts without a check, so every method and property bound below assumes self was made by
// scriptObject.
TQSHttpScripting &Host(ScriptObject &self) { return static_cast<HostObject &>(self).Host(); }
TQSHttpScripting &Host(const ScriptCallArgs &call) { return Host(*call.self); }

// Accepts only a live ScriptStringList. A nil value, another object type or a freed list raises a
// ScriptError, so the called operation never runs.
QStringList &Lines(const ScriptValue &value)
{
    auto *list = dynamic_cast<ScriptStringList *>(value.AsObject());
    if (!list || list->Freed())
        throw ScriptError {QStringLiteral("A string list is needed, not nil")};
    return list->Lines();
}

ScriptValue Bool(bool value) { return ScriptValue::Bool(value); }
ScriptValue None() { return ScriptValue(); }

// A list of the host's as a script list standing for it.
ScriptValue ListOf(const ScriptLibrary &library, QStringList &lines)
{
    // Passes the address of the host's list, so reads and edits through the returned object act on
    // that list.
    return ScriptValue::Obj(
        std::make_shared<ScriptStringList>(library.FindClass(QStringLiteral("TStringList")), &lines));
}

// Builds a property with a getter only; its set member is left unset.
ScriptClass::Property ReadOnly(const QString &name, std::function<ScriptValue(TQSHttpScripting &)> get)
{
    ScriptClass::Property property;
    property.name = name;
    property.get = [get](ScriptObject &self, const ScriptValue *) { return get(Host(self)); };
    return property;
}

void DeclareHttp(ScriptLibrary &library, ScriptClass *http)
{
    // Each lambda reads its arguments by position (call.Str, call.Bool, call.at) in the order of
    // the declared signature, so a changed signature needs the indices changed too.
    library.AddMethod(
        http, QStringLiteral("Procedure GetResponseHeaderAsList( AList : TStrings)"), [](const ScriptCallArgs &call) {
            Host(call).GetResponseHeaderAsList(Lines(call.at(0)));
            return None();
        });
    library.AddMethod(http, QStringLiteral("Function GetUrl( const AUrl : string) : Boolean"),
        [](const ScriptCallArgs &call) { return Bool(Host(call).GetUrl(call.Str(0))); });
    library.AddMethod(http, QStringLiteral("Function GetUrlAsFile( const AURL, AFileName : string) : Boolean"),
        [](const ScriptCallArgs &call) { return Bool(Host(call).GetUrlAsFile(call.Str(0), call.Str(1))); });
    library.AddMethod(http, QStringLiteral("Function GetUrlAsList( const AUrl : string; AList : TStrings) : Boolean"),
        [](const ScriptCallArgs &call) { return Bool(Host(call).GetUrlAsList(call.Str(0), Lines(call.at(1)))); });
    ScriptClass::Property httpList;
    httpList.name = QStringLiteral("HttpList");
    // Wraps the host's HttpList anew on every read.
    httpList.get = [&library](ScriptObject &self, const ScriptValue *) { return ListOf(library, Host(self).HttpList); };
    // The list is the host's own: a list written to it is copied in.
    httpList.set = [](ScriptObject &self, const ScriptValue *, const ScriptValue &value) {
        const QStringList lines = Lines(value);
        Host(self).HttpList = lines;
    };
    library.AddProperty(http, httpList, QStringLiteral("TStrings"));
    ScriptClass::Property agent;
    agent.name = QStringLiteral("UserAgent");
    agent.get = [](ScriptObject &self, const ScriptValue *) { return ScriptValue::Str(Host(self).UserAgent()); };
    // Writing UserAgent passes the script's string straight to the host's setter.
    agent.set = [](ScriptObject &self, const ScriptValue *, const ScriptValue &value) {
        Host(self).SetUserAgent(value.AsString());
    };
    library.AddProperty(http, agent, QStringLiteral("string"));
    library.AddProperty(http,
        ReadOnly(QStringLiteral("ResponseCode"),
            [](TQSHttpScripting &host) { return ScriptValue::Int(host.ResponseCode()); }),
        QStringLiteral("Integer"));
    library.AddProperty(http,
        ReadOnly(QStringLiteral("ResponseText"),
            [](TQSHttpScripting &host) { return ScriptValue::Str(host.ResponseText()); }),
        QStringLiteral("string"));
}

void DeclareLists(ScriptLibrary &library, ScriptClass *parser)
{
    // Turns a parser member that takes one string and returns a bool into a script method. The
    // TQSHttpParser member pointer is applied to the TQSHttpScripting host, which derives from it.
    const auto text = [](bool (TQSHttpParser::*operation)(const QString &)) {
        return [operation](const ScriptCallArgs &call) { return Bool((Host(call).*operation)(call.Str(0))); };
    };
    // Runs the given operation and returns no value, for script procedures.
    const auto procedure = [](auto operation) {
        return [operation](const ScriptCallArgs &call) {
            operation(Host(call), call);
            return None();
        };
    };
    library.AddMethod(parser, QStringLiteral("Function AddToExclude( const AString : string) : Boolean"),
        text(&TQSHttpParser::AddToExclude));
    library.AddMethod(parser, QStringLiteral("Function AddToInclude( const AString : string) : Boolean"),
        text(&TQSHttpParser::AddToInclude));
    library.AddMethod(parser, QStringLiteral("Procedure ClearExclude"),
        procedure([](TQSHttpScripting &host, const ScriptCallArgs &) { host.ClearExclude(); }));
    library.AddMethod(parser, QStringLiteral("Procedure ClearInclude"),
        procedure([](TQSHttpScripting &host, const ScriptCallArgs &) { host.ClearInclude(); }));
    library.AddMethod(parser, QStringLiteral("Procedure ClearLists"),
        procedure([](TQSHttpScripting &host, const ScriptCallArgs &) { host.ClearLists(); }));
    library.AddMethod(parser, QStringLiteral("Procedure DelFromExclude( const AString : string)"),
        procedure([](TQSHttpScripting &host, const ScriptCallArgs &call) { host.DelFromExclude(call.Str(0)); }));
    library.AddMethod(parser, QStringLiteral("Procedure DelFromInclude( const AString : string)"),
        procedure([](TQSHttpScripting &host, const ScriptCallArgs &call) { host.DelFromInclude(call.Str(0)); }));
}

void DeclarePages(ScriptLibrary &library, ScriptClass *parser)
{
    library.AddMethod(parser,
        QStringLiteral(
            "Function GetAllHREFinList( const AUrl : string; AList : TStrings; SameHosts : Boolean) : Boolean"),
        [](const ScriptCallArgs &call) {
            return Bool(Host(call).GetAllHREFinList(call.Str(0), Lines(call.at(1)), call.Bool(2)));
        });
    library.AddMethod(parser,
        QStringLiteral(
            "Function GetFullHREFinList( const AUrl : string; AList : TStrings; SameHosts : Boolean) : Boolean"),
        [](const ScriptCallArgs &call) {
            return Bool(Host(call).GetFullHREFinList(call.Str(0), Lines(call.at(1)), call.Bool(2)));
        });
    library.AddMethod(parser,
        QStringLiteral(
            "Function GetHostsHREFinList( const AUrl : string; AList : TStrings; SameHosts : Boolean) : Boolean"),
        [](const ScriptCallArgs &call) {
            return Bool(Host(call).GetHostsHREFinList(call.Str(0), Lines(call.at(1)), call.Bool(2)));
        });
    library.AddMethod(parser,
        QStringLiteral("Function GetInternHREFinList( const AUrl : string; AList : TStrings) : Boolean"),
        [](const ScriptCallArgs &call) {
            return Bool(Host(call).GetInternHREFinList(call.Str(0), Lines(call.at(1))));
        });
    library.AddMethod(parser,
        QStringLiteral(
            "Function GetTAGSinList( const AUrl : string; AList : TStrings; const AFilter : string) : Boolean"),
        [](const ScriptCallArgs &call) {
            return Bool(Host(call).GetTAGSinList(call.Str(0), Lines(call.at(1)), call.Str(2)));
        });
    library.AddMethod(parser,
        QStringLiteral("Function GetTEXTinList( const AUrl : string; AList : TStrings; const AStartText, AEndText : "
                       "string) : Boolean"),
        [](const ScriptCallArgs &call) {
            return Bool(Host(call).GetTEXTinList(call.Str(0), Lines(call.at(1)), call.Str(2), call.Str(3)));
        });
    library.AddMethod(parser,
        QStringLiteral(
            "Function GetVALUESinList( const AUrl : string; AList : TStrings; const AFilter : string) : Boolean"),
        [](const ScriptCallArgs &call) {
            return Bool(Host(call).GetVALUESinList(call.Str(0), Lines(call.at(1)), call.Str(2)));
        });
    library.AddMethod(parser, QStringLiteral("Function InitParser( const AUrl : string) : Boolean"),
        [](const ScriptCallArgs &call) { return Bool(Host(call).InitParser(call.Str(0))); });
    library.AddMethod(parser, QStringLiteral("Procedure ResetParser"), [](const ScriptCallArgs &call) {
        Host(call).ResetParser();
        return None();
    });
    library.AddMethod(parser, QStringLiteral("Procedure DoParseHttpList"), [](const ScriptCallArgs &call) {
        Host(call).DoParseHttpList();
        return None();
    });
    library.AddMethod(parser,
        QStringLiteral("Function ChangeIntoHex(const AText : string; const OnlySpaces : Boolean): string;"),
        [](const ScriptCallArgs &call) {
            // A static call, so no host state is read.
            return ScriptValue::Str(TQSHttpParser::ChangeIntoHex(call.Str(0), call.Bool(1)));
        });
    library.AddProperty(parser,
        ReadOnly(QStringLiteral("LastURL"), [](TQSHttpScripting &host) { return ScriptValue::Str(host.LastURL()); }),
        QStringLiteral("string"));
}

ScriptValue ParamRecord(const ScriptLibrary &library, const TScriptParamsData &param)
{
    // Fields 0 and 1 follow the record's declaration order in DeclareApi: Name, then Value.
    ScriptValue record = ScriptValue::Initial(library.FindType(QStringLiteral("TScriptParamsData")));
    record.AsRecord()->fields[0] = ScriptValue::Str(param.Name);
    record.AsRecord()->fields[1] = ScriptValue::Str(param.Value);
    return record;
}

void DeclareScripting(ScriptLibrary &library, ScriptClass *scripting)
{
    library.AddMethod(scripting,
        QStringLiteral(
            "Procedure DoNotify(const ScriptID : Integer; const ScriptText : string; var ResultCode : Integer);"),
        [](const ScriptCallArgs &call) {
            // ResultCode is a var parameter: its current value goes in, DoNotify overwrites it
            // with -1 before the handler runs, and the final value is written back into the
            // script's variable.
            int resultCode = int(call.Int(2));
            Host(call).DoNotify(int(call.Int(0)), call.Str(1), resultCode);
            call.at(2) = ScriptValue::Int(resultCode);
            return None();
        });
    library.AddProperty(scripting,
        ReadOnly(
            QStringLiteral("ParamCount"), [](TQSHttpScripting &host) { return ScriptValue::Int(host.ParamCount()); }),
        QStringLiteral("Integer"));
    ScriptClass::Property params;
    params.name = QStringLiteral("Params");
    params.indexed = true;
    params.get = [&library](ScriptObject &self, const ScriptValue *index) {
        // An index that is not an integer raises a ScriptError instead of being converted.
        if (!index->Is(ScriptValue::Kind::Integer))
            throw ScriptError {QStringLiteral("Type mismatch: Integer expected as index of Params")};
        const qint64 i = index->AsInt();
        // With the three parameters Prepare adds, Params[3] and Params[-1] both call GetParam(-1),
        // while indices 0 to 2 pass through unchanged.
        const int at = i < 0 || i >= Host(self).ParamCount() ? -1 : int(i);
        return ParamRecord(library, Host(self).GetParam(at));
    };
    library.AddProperty(scripting, params, QStringLiteral("TScriptParamsData"));
    ScriptClass::Property results;
    results.name = QStringLiteral("ResultList");
    results.get
        = [&library](ScriptObject &self, const ScriptValue *) { return ListOf(library, Host(self).ResultList); };
    // The script's list is copied into ResultList; afterwards the two lists are separate.
    results.set = [](ScriptObject &self, const ScriptValue *, const ScriptValue &value) {
        const QStringList lines = Lines(value);
        Host(self).ResultList = lines;
    };
    library.AddProperty(scripting, results, QStringLiteral("TStrings"));
}

} // namespace

void TQSHttpScripting::DeclareApi(ScriptLibrary &library)
{
    // TScriptParamsData is declared before the Params property that uses it, and each class is
    // added after the base it names: TQSHttp, then TQSHttpParser, then TQSHttpScripting.
    ScriptStandardRoutines::Declare(library);
    library.AddRecordType(
        QStringLiteral("TScriptParamsData"), QStringLiteral("record Name : string; Value : string; end"));
    library.AddFunction(QStringLiteral("procedure Writeln(s: string);"), [](const ScriptCallArgs &call) {
        // Output goes to the host created last, which need not be the one running the script, and
        // is dropped when no host is alive.
        if (TQSHttpScripting *target = WritelnTarget())
            target->WriteLog(call.Str(0));
        return None();
    });
    ScriptClass *http = library.AddClass(QStringLiteral("TQSHttp"), QStringLiteral("TObject"));
    DeclareHttp(library, http);
    ScriptClass *parser = library.AddClass(QStringLiteral("TQSHttpParser"), QStringLiteral("TQSHttp"));
    DeclareLists(library, parser);
    DeclarePages(library, parser);
    ScriptClass *scripting = library.AddClass(QStringLiteral("TQSHttpScripting"), QStringLiteral("TQSHttpParser"));
    DeclareScripting(library, scripting);
    // Only declared here; Run binds the variable to a host before each execution.
    library.AddVariable(QStringLiteral("Script"), QStringLiteral("TQSHttpScripting"));
}

std::shared_ptr<ScriptObject> TQSHttpScripting::scriptObject()
{
    // Looks the class up by name, which DeclareApi has added by the time Library returns.
    return std::make_shared<HostObject>(Library().FindClass(QStringLiteral("TQSHttpScripting")), this);
}

} // namespace wc
