#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Hand-built XLSX containers for reader tests: any parts, in the given order, so a test can
// show exactly the XML shape it is about.
using ZipParts = QList<std::pair<QString, QByteArray>>;

// Zips the parts (deflated, or stored when `stored` is set, so a test can damage their bytes).
QByteArray makeZip(const ZipParts& parts, bool stored = false);

// The parts of a workbook whose sheets are named as given and hold the given <sheetData> bodies,
// with the given shared strings (no shared-strings part when the list is empty).
ZipParts workbookParts(
    const QList<std::pair<QString, QByteArray>>& sheets, const QList<QByteArray>& sharedStrings = {});
