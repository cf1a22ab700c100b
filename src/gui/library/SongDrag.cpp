/*
 * Builds and reads drag data for the library's lists. Items are joined with newlines as UTF-8
 * under their kind, and the sender's address is stored as hex text so a drop can compare it with
 * an object. Song paths are also added as local file URLs. Answer turns a decision into an
 * accepted copy or a refusal.
 */
#include "gui/library/SongDrag.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace wc::songdrag {

namespace {

constexpr auto OriginType = "application/x-wavecatchery-origin";

// Only the pointer's value, as hex text: equal text means the same object address.
QByteArray OriginText(const QObject *origin) { return QByteArray::number(quintptr(origin), 16); }

} // namespace

QMimeData *Make(const char *type, const QStringList &items, const QObject *origin)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(type), items.join(QLatin1Char('\n')).toUtf8());
    data->setData(QString::fromLatin1(OriginType), OriginText(origin));
    if (qstrcmp(type, SongsType) == 0) {
        QList<QUrl> urls;
        for (const QString &item : items)
            urls << QUrl::fromLocalFile(item);
        data->setUrls(urls);
    }
    return data;
}

bool Holds(const QMimeData *data, const char *type) { return data && data->hasFormat(QString::fromLatin1(type)); }

bool CameFrom(const QMimeData *data, const QObject *origin)
{
    return data && origin && data->data(QString::fromLatin1(OriginType)) == OriginText(origin);
}

QStringList Items(const QMimeData *data, const char *type)
{
    if (!Holds(data, type))
        return {};
    const QString text = QString::fromUtf8(data->data(QString::fromLatin1(type)));
    // An empty payload gives an empty list rather than a list with one empty item.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool Answer(QDropEvent *event, bool taken)
{
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    return taken;
}

QStringList LocalFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace wc::songdrag
