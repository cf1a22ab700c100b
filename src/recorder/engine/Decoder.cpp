/*
 * Forwards each open request to the matching implementation's static Open, with no checks of its
 * own, so both the result and LastError come from FileDecoder or UrlDecoder.
 */
#include "recorder/engine/Decoder.h"

#include "recorder/engine/FileDecoder.h"
#include "recorder/engine/UrlDecoder.h"

namespace wc::engine {

std::unique_ptr<IDecoder> OpenFileDecoder(const QString &path, int sampleRate, int channels)
{
    return FileDecoder::Open(path, sampleRate, channels);
}

std::unique_ptr<IDecoder> OpenUrlDecoder(
    const QString &url, int sampleRate, int channels, const NetOptions &options, const NetCallbacks &callbacks)
{
    return UrlDecoder::Open(url, sampleRate, channels, options, callbacks);
}

} // namespace wc::engine
