// Speed of the HTML tokenizer on a large page of the kind the download finder
// reads: navigation, long tables of song links, paragraphs with character
// references, comments and a script. Reported in bytes of the page (UTF-8)
// per second; the tokenizer must stay well above 50 MB/s so parsing a page
// never shows.

#include "service/HyperParse.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString songRow(int i)
{
    const QString n = QString::number(i);
    return QStringLiteral("    <tr class=\"row%1\" onclick=\"select(%2)\">\n"
                          "      <td class=num>%2</td>\n"
                          "      <td><a href=\"http://www.example-music%1.com/artists/artist%2/song%2.htm\" "
                          "title=\"Song %2 &amp; more\" class=\"song link\">S&uuml;&szlig;e Lieder Nr. %2</a></td>\n"
                          "      <td><a href=\"/download.php?id=%2&amp;format=mp3\" rel=nofollow>Download</a> "
                          "&nbsp;|&nbsp; <a href=\"/info/%2.htm\">Info &#187;</a></td>\n"
                          "      <td>3:%3 min &ndash; 128 kBit/s, Gr&ouml;&szlig;e 4.%2 MB</td>\n"
                          "    </tr>\n")
        .arg(i % 7)
        .arg(n)
        .arg(10 + i % 50);
}

QString paragraph(int i)
{
    return QStringLiteral("  <p class=\"text\">Die Sendung vom %1. M&auml;rz bringt neue Titel aus "
                          "&Ouml;sterreich und der Schweiz, dazu Klassiker &quot;live&quot; im Studio. "
                          "<b>Tipp:</b> <i>Alle</i> Aufnahmen bleiben 7&nbsp;Tage abrufbar &lt;frei&gt;.</p>\n"
                          "  <!-- block %1 ends here -->\n")
        .arg(i % 28 + 1);
}

// About targetBytes of HTML, as lines.
QStringList page(qsizetype targetBytes)
{
    QString html = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
        "<html>\n<head>\n  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
        "  <title>Charts &amp; Neuheiten</title>\n"
        "  <link rel=stylesheet type=\"text/css\" href=\"/css/main.css\">\n"
        "  <script type=\"text/javascript\">function select(n) { if (n > 0 && n < 1000) return n; }</script>\n"
        "</head>\n<body bgcolor=\"#FFFFFF\" onload=\"init()\">\n"
        "  <div id=nav><a href=\"/\">Start</a> | <a href=\"/charts.htm\">Charts</a> | "
        "<a href=\"http://forum.example.com/\">Forum</a></div>\n");
    int i = 0;
    while (html.size() < targetBytes) { // nearly all ASCII: characters ≈ bytes
        html += QStringLiteral("  <table width=\"100%\" border=0 cellpadding=\"2\">\n");
        for (int row = 0; row < 40; ++row)
            html += songRow(i++);
        html += QStringLiteral("  </table>\n");
        html += paragraph(i);
    }
    html += QStringLiteral("</body>\n</html>\n");
    return wc::SplitPageLines(html);
}

qsizetype utf8Size(const QStringList &lines) { return lines.join(QLatin1Char('\n')).toUtf8().size() + 1; }

void BM_TokenizeLines(benchmark::State &state)
{
    const QStringList lines = page(state.range(0) << 20);
    const qsizetype bytes = utf8Size(lines);
    wc::THyperParse parser;
    parser.Lines = &lines;
    for (auto _ : state) {
        parser.Execute();
        benchmark::DoNotOptimize(parser.Count());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["elements"] = parser.Count();
}
BENCHMARK(BM_TokenizeLines)->Arg(4)->Unit(benchmark::kMillisecond);

// A new tokenizer for every run: nothing of an earlier run is reused. Freeing
// its elements afterwards is left out here and measured on its own below.
void BM_TokenizeFresh(benchmark::State &state)
{
    const QStringList lines = page(state.range(0) << 20);
    const qsizetype bytes = utf8Size(lines);
    for (auto _ : state) {
        auto parser = std::make_unique<wc::THyperParse>();
        parser->Lines = &lines;
        parser->Execute();
        benchmark::DoNotOptimize(parser->Count());
        state.PauseTiming();
        parser.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TokenizeFresh)->Arg(4)->Unit(benchmark::kMillisecond);

// Freeing the elements of such a page (a tokenizer going away).
void BM_FreeElements(benchmark::State &state)
{
    const QStringList lines = page(state.range(0) << 20);
    for (auto _ : state) {
        state.PauseTiming();
        auto parser = std::make_unique<wc::THyperParse>();
        parser->Lines = &lines;
        parser->Execute();
        state.ResumeTiming();
        parser.reset();
    }
}
BENCHMARK(BM_FreeElements)->Arg(4)->Unit(benchmark::kMillisecond);

// The same page read from a file: reading and decoding included.
void BM_TokenizeFile(benchmark::State &state)
{
    const QStringList lines = page(state.range(0) << 20);
    const QByteArray bytes = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("page.htm"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the page file");
        return;
    }
    file.close();
    wc::THyperParse parser;
    parser.FileName = name;
    for (auto _ : state) {
        parser.Execute();
        benchmark::DoNotOptimize(parser.Count());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TokenizeFile)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // With an application object the tokenizer's keep-alive path is live, as
    // in the program.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
