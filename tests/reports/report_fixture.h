// A record table of the program's layout with `count` records: title,
// producer, price 12.50, a version date, a memo on every 50th record and a
// small picture on every 250th; and the program's field labels. Also the
// settings a label test starts from and the 30-up Letter sheet.
#pragma once

#include "field_layout.h"
#include "label_def.h"
#include "program_state.h"
#include "settings.h"
#include "table.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <string>

inline void MakeReportTable(const std::string &path, int count)
{
    qb::engine::createTable(path, qb::store::RecordDescriptors());
    auto c = qb::engine::Cursor::open(path);
    c->beginBulk();
    QByteArray png;
    {
        QImage logo(40, 30, QImage::Format_RGB32);
        logo.fill(QColor(30, 90, 160));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
    }
    for (int i = 1; i <= count; ++i) {
        c->append();
        c->setText(0, std::to_string(i));
        c->setText(1, "2");
        c->setText(2, "Application " + std::to_string(i));
        c->setText(3, i % 2 ? "Tellar Soft" : "Quill Works");
        c->setText(7, "12.50");
        c->setDate(8, qb::engine::julianFromYmd(2020, 1 + i % 12, 1 + i % 28));
        if (i % 50 == 1)
            c->writeBlob(24, "Notes of record " + std::to_string(i)
                                 + ": a memo long enough to wrap over several lines of its cell, "
                                   "so that rows grow taller than one line.");
        if (i % 250 == 1)
            c->writeBlob(25, png.toStdString());
        c->post();
    }
    c->endBulk();
    qb::store::FieldLabels() = {"Application Name", "Producer", "Category", "Version #", "Serial #",
                                "Price", "Version Date", "Installation Date", "Media", "Operating System",
                                "Logo/Icon", "Phone Support", "Email Support", "Internet", "Status",
                                "Custom 1", "Custom 2", "Custom 3", "Custom 4", "Custom 5", "Custom 6",
                                "Attachment", "Notes", "Picture"};
}

// A fresh program state whose settings directory is `dir` and whose program
// directory is the build's (the label-stock files are there).
inline void UseLabelTestSettings(const QTemporaryDir &dir)
{
    ResetProgramState();
    qb::store::Settings().SettingsDir = dir.path();
    qb::store::Settings().ProgramDir = qEnvironmentVariable("QB_PROGRAM_DIR");
}

// The 30-up Letter address sheet: 2.625 x 1 in labels, 3 across, 10 down.
inline void SetThirtyUpSheet(qb::reports::TLabelRec &def)
{
    def.LabelWidth = "2.625";
    def.LabelHeight = "1";
    def.PitchX = "2.75";
    def.PitchY = "1";
    def.PageLeft = "0.1875";
    def.PageTop = "0.5";
    def.Across = "3";
    def.Down = "10";
}
