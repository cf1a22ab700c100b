#pragma once

#include <QStringList>

// Headless player and recorder: devices, play, record.
namespace wc::cli {

int DevicesCommand(const QStringList &args);
int PlayCommand(const QStringList &args);
int RecordCommand(const QStringList &args);

} // namespace wc::cli
