// A record table of the program's layout in a temporary directory, filled
// with the few fields the summary reads (filter mark, producer, price,
// version date).
#pragma once

#include "field_layout.h"
#include "program_state.h"
#include "table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

enum : int { kMark = 1, kProducer = 3, kPrice = 7, kVDate = 8, kNotes = 24, kPicture = 25 };

struct Rec {
    std::string producer;
    std::string price;      // "" leaves the amount blank
    std::string vdate = {}; // "YYYYMMDD", "" blank
    std::string mark = "2";
};

class SummaryTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        ResetProgramState();
        path = tmp_.path().toStdString() + "/data.dbf";
        qb::engine::createTable(path, qb::store::RecordDescriptors());
    }

    void Add(std::initializer_list<Rec> recs)
    {
        auto c = qb::engine::Cursor::open(path);
        for (const Rec &r : recs) {
            c->append();
            c->setText(kMark, r.mark);
            c->setText(kProducer, r.producer);
            c->setText(kPrice, r.price);
            c->setText(kVDate, r.vdate);
            c->post();
        }
    }

    std::string path;

private:
    QTemporaryDir tmp_;
};
