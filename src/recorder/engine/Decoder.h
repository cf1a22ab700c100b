#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wc::engine {

struct NetOptions {
    // Audio held between the network and the decoder. Decoding starts, and
    // after running dry starts again, once this much audio has arrived (or
    // the download has ended). Counted at the stream's bit rate.
    int bufferMs = 5000;
    // Connecting, and receiving the response head, must each finish in this time.
    int connectTimeoutMs = 10000;
    // A stream that sends nothing for this long is given up (Timeout).
    int stallTimeoutMs = 10000;
    // Opening as a whole (redirects, the response head, finding the audio
    // format) must finish in this time, so that a station trickling bytes
    // that are not audio, or chaining slow redirects, is given up (Timeout).
    // 0: no overall limit.
    int openTimeoutMs = 15000;
    // Check https certificates. Only tests against a local server with a
    // self-made certificate turn this off.
    bool verifyTls = true;
};

// Both run on the decoder's network thread, one call at a time. They must not
// block for long (the download waits meanwhile) and must not destroy the
// decoder. Nothing is called any more once the decoder's destructor returns.
struct NetCallbacks {
    // The audio bytes exactly as the server sent them, ICY metadata blocks
    // (and chunked transfer framing) removed. (nullptr, 0) once when the
    // download ends for any reason, provided the response was accepted.
    std::function<void(const char *data, qint64 size)> rawBytes;
    // Each non-empty ICY metadata block's text, e.g.
    // "StreamTitle='A - B';StreamUrl='';" (UTF-8 when it is valid UTF-8, else
    // Windows-1252), trailing NUL padding removed.
    std::function<void(const QString &metadata)> metadata;
};

// A source of decoded PCM: a local file or a network stream, producing
// interleaved float frames at the rate and channel count it was opened with.
//
// Threads: Read and Seek are called by one thread at a time (a channel's pump
// thread). Everything else may be called from any thread at any time, also
// while a Read is blocked.
class IDecoder {
public:
    virtual ~IDecoder() = default;
    // Blocking read of up to maxFrames frames. Returns the frame count, 0 at
    // the end of the stream, -1 on error (LastError set on the calling thread).
    virtual int Read(float *out, int maxFrames) = 0;
    virtual double LengthSeconds() const = 0;    // -1 when unknown (live streams)
    virtual double PositionSeconds() const = 0;  // of the frames returned so far
    virtual bool Seek(double seconds) = 0;       // false for streams that cannot seek
    virtual qint64 TotalBytes() const = 0;       // file size / Content-Length, -1 unknown
    virtual int SourceSampleRate() const = 0;    // of the medium (e.g. 22050)
    virtual int SourceBitRate() const = 0;       // kbit/s, 0 unknown
    virtual QStringList IcyHeaders() const = 0;  // "icy-name:..." response lines, in order; empty for files
    virtual QString CurrentMetadata() const = 0; // the last metadata text received ("" none)
    // Makes a blocked Read return -1 soon (LastError Handle), and every later
    // Read at once; stops a download. Thread-safe.
    virtual void Abort() = 0;

    // Whether Seek can work at all, without trying.
    virtual bool CanSeek() const { return false; }
    // A second listener for metadata texts besides NetCallbacks::metadata,
    // for the channel that owns the decoder. Runs on the network thread;
    // after setting an empty one returns, the old one is not running and will
    // not run again.
    virtual void SetMetadataListener(std::function<void(const QString &)> listener) { Q_UNUSED(listener); }
    // Whether anybody needs the audio itself. Off, a decoder may hand out
    // silence of the right length instead of decoding, so that a stream that
    // is only copied costs next to nothing; on again, the audio is back
    // within a frame or two. Same thread as Read.
    virtual void SetDecoding(bool decode) { Q_UNUSED(decode); }
};

// Opens a local file: anything FFmpeg decodes. Fails (null, LastError
// FileOpen / Format / Codec) unless the first audio has been decoded.
std::unique_ptr<IDecoder> OpenFileDecoder(const QString &path, int sampleRate, int channels);

// Opens a network stream. http:// and https:// go through our own client,
// which hands the raw bytes to callbacks.rawBytes and ICY metadata to
// callbacks.metadata; mms://, mmsh://, rtsp:// and ftp:// go through FFmpeg's
// own protocols (no raw bytes, no ICY metadata there). Returns once the
// response has been accepted and the first audio decoded; null with
// LastError NotFound (HTTP 4xx), Network (cannot connect, HTTP 5xx,
// connection lost), Timeout, Format (not audio) on failure.
std::unique_ptr<IDecoder> OpenUrlDecoder(
    const QString &url, int sampleRate, int channels, const NetOptions &options, const NetCallbacks &callbacks);

} // namespace wc::engine
