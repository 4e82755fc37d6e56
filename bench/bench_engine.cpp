// Our engine doing the benchmark's work through its public cursor interface,
// as the program does: one post per record, tags added exclusively, letter
// ranges on the title tag.
#include "bench_engine.h"

#include "bench_data.h"
#include "expr.h"
#include "table.h"

namespace qb::bench {

using namespace qb::engine;

namespace {

class EngineTarget : public BenchTarget {
public:
    explicit EngineTarget(const std::string &path) : path_(path)
    {
        std::vector<FieldDescriptor> fields;
        for (const FieldSpec &f : recordLayout())
            fields.push_back({f.name, f.type, f.width, f.decimals});
        CreateOptions options;
        options.replace = true;
        createTable(path_, fields, options);
        reopen(OpenMode::Shared);
    }

    std::string name() const override { return "Quillbook engine"; }

    void bulkAppend(uint64_t n) override
    {
        const auto &layout = recordLayout();
        std::vector<std::string> v;
        c_->beginBulk();
        for (uint64_t r = 0; r < n; ++r) {
            makeRecord(r, v);
            c_->append();
            for (size_t i = 0; i < layout.size(); ++i) {
                if (v[i].empty())
                    continue;
                if (layout[i].type == 'B')
                    c_->writeBlob(int(i), v[i]);
                else
                    c_->setText(int(i), v[i]);
            }
            c_->post();
        }
        c_->endBulk();
    }

    void addTitleTag() override { addTag({"TTITLE", "UPPER(SUBSTR(TITLE,1,99))", false}); }
    void addProducerDateTag() override { addTag({"TPRODDATE", "UPPER(PRODUCER)+DTOS(VDATE)", false}); }

    uint64_t countLetterRanges() override
    {
        c_->selectTag("TTITLE");
        uint64_t total = 0;
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            setLetterRange(letter);
            total += c_->recordCount();
        }
        return total;
    }

    int readPageFromMiddle(char letter) override
    {
        c_->selectTag("TTITLE");
        setLetterRange(letter);
        uint64_t n = c_->recordCount();
        int rows = 0;
        size_t bytes = 0;
        bool on = c_->goToPosition(n / 2);
        while (on && rows < 20) {
            for (int f = 0; f < c_->fieldCount(); ++f)
                bytes += recordLayout()[size_t(f)].type == 'B' ? c_->readBlob(f).size() : c_->getText(f).size();
            ++rows;
            c_->next();
            on = c_->hasRecord() && !c_->eof();
        }
        return bytes ? rows : 0;
    }

    // A whole-table pass as the program makes one (filters, summaries,
    // exports): inside a read session.
    uint64_t scanWithCondition() override
    {
        c_->beginRead();
        const uint64_t hits = scanRecords();
        c_->endRead();
        return hits;
    }

    // The same pass without a read session: every move takes the table's
    // lock and looks for changes by other processes.
    uint64_t scanRecordByRecord() override { return scanRecords(); }

    void deleteTenth() override
    {
        // Records were appended in entry order, so entry number n is record n.
        c_->selectTag("");
        uint64_t n = c_->info().physicalRecords;
        c_->beginBulk();
        for (uint32_t recno = 10; recno <= n; recno += 10) {
            if (c_->goToBookmark(recno))
                c_->deleteRecord();
        }
        c_->endBulk();
    }

    void pack() override
    {
        c_.reset();
        packTable(path_);
        reopen(OpenMode::Shared);
    }

    uint64_t recordCount() override
    {
        c_->selectTag("");
        return c_->recordCount();
    }

private:
    uint64_t scanRecords()
    {
        c_->selectTag("");
        const Decimal limit = Decimal::fromInteger(50000);
        uint64_t hits = 0;
        for (bool on = c_->first(); on; on = c_->hasRecord() && !c_->eof()) {
            if (c_->getDecimal(F_PRICE) > limit && upperUtf8(c_->getText(F_TITLE)).find("STUDIO") != std::string::npos)
                ++hits;
            c_->next();
        }
        return hits;
    }

    void reopen(OpenMode mode)
    {
        c_.reset();
        c_ = Cursor::open(path_, mode);
    }

    void addTag(const TagDef &def)
    {
        reopen(OpenMode::Exclusive);
        c_->addTag(def);
        reopen(OpenMode::Shared);
    }

    // The program's letter ranges: "A" also takes what sorts before it, "Z"
    // what sorts after it.
    void setLetterRange(char letter)
    {
        std::string from = letter == 'A' ? std::string(1, Cursor::KeyLowest) : std::string(1, letter);
        std::string to = letter == 'Z' ? std::string(1, Cursor::KeyHighest) : std::string(1, letter) + Cursor::KeyHighest;
        c_->setRange(from, to);
    }

    std::string path_;
    std::unique_ptr<Cursor> c_;
};

} // namespace

std::unique_ptr<BenchTarget> makeEngineTarget(const std::string &dbfPath)
{
    return std::make_unique<EngineTarget>(dbfPath);
}

} // namespace qb::bench
