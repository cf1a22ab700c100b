#include "metadata/CharacterCase.h"

namespace wc {

namespace {

template<typename CaseOf> QString PerCharacter(const QString &text, CaseOf caseOf)
{
    QString result = text;
    QChar *out = result.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        const char32_t changed = caseOf(code);
        // The simple mappings keep a character in its plane; should one ever
        // leave it, the character stays as it is rather than move its
        // neighbours.
        if (QChar::requiresSurrogates(changed) == pair) {
            if (pair) {
                out[i] = QChar(QChar::highSurrogate(changed));
                out[i + 1] = QChar(QChar::lowSurrogate(changed));
            } else {
                out[i] = QChar(char16_t(changed));
            }
        }
        if (pair)
            ++i;
    }
    return result;
}

} // namespace

QString UpperPerCharacter(const QString &text)
{
    return PerCharacter(text, [](char32_t code) { return QChar::toUpper(code); });
}

QString LowerPerCharacter(const QString &text)
{
    return PerCharacter(text, [](char32_t code) { return QChar::toLower(code); });
}

} // namespace wc
