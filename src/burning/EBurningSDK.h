#pragma once

#include <QString>

#include <stdexcept>

namespace wc {

// What TBurningSDK throws when it is used wrongly: asked for a device,
// speed or project while inactive, for an index outside its tables, or
// activated beside another active one. Failures of the drive or the disc
// are no misuse; they come back as false results and the component's last
// error code instead.
class EBurningSDK : public std::runtime_error {
public:
    EBurningSDK(const QString &text, int code = 0)
        : std::runtime_error(text.toStdString())
        , m_text(text)
        , m_code(code)
    {
    }

    const QString &Text() const { return m_text; }
    // The component's error code at the time (0 when the misuse set none).
    int Code() const { return m_code; }

private:
    QString m_text;
    int m_code;
};

} // namespace wc
