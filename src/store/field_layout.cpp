/*
 * Builds the template table files from the field and tag arrays in the header. WriteTable creates
 * each table, replacing any file there, opens it exclusively to add its tags and closes it.
 * WriteTemplateTables does this for the record, catalog and list templates, then copies the record
 * template's index under the template index name. Engine and filesystem errors are not caught
 * here.
 */
#include "field_layout.h"

#include <filesystem>

namespace qb::store {

namespace {

template <size_t N>
std::vector<engine::FieldDescriptor> Descriptors(const std::array<TFieldSpec, N> &specs)
{
    std::vector<engine::FieldDescriptor> fields;
    for (const TFieldSpec &f : specs)
        fields.push_back({f.Name, f.Type, f.Width, f.Decimals});
    return fields;
}

template <size_t NF, size_t NT>
void WriteTable(const std::string &path, const std::array<TFieldSpec, NF> &fields,
                const std::array<TTagSpec, NT> &tags)
{
    engine::CreateOptions options;
    options.replace = true;
    engine::createTable(path, Descriptors(fields), options);
    auto cursor = engine::Cursor::open(path, engine::OpenMode::Exclusive);
    for (const TTagSpec &t : tags)
        cursor->addTag({t.Name, t.Expression, t.Descending});
    cursor->close();
}

} // namespace

std::vector<engine::FieldDescriptor> RecordDescriptors() { return Descriptors(RecordFields); }
std::vector<engine::FieldDescriptor> CatalogDescriptors() { return Descriptors(CatalogFields); }
std::vector<engine::FieldDescriptor> ListDescriptors() { return Descriptors(ListFields); }

void WriteTemplateTables(const std::string &dir)
{
    namespace fs = std::filesystem;
    // create_directories does nothing when the directory exists; like the copy and rename below,
    // it throws on failure.
    fs::create_directories(dir);
    const std::string data = dir + "/" + DataTemplateName;
    WriteTable(data, RecordFields, RecordTags);
    WriteTable(dir + "/" + CatalogTemplateName, CatalogFields, CatalogTags);
    WriteTable(dir + "/" + ListTemplateName, ListFields, ListTags);

    // The template index: the empty data.dbf's index under its own name, for
    // restoring a lost index beside any record table.
    const std::string tmp = dir + "/" + TemplateIndexName + ".tmp";
    fs::copy_file(engine::indexPathOf(data), tmp, fs::copy_options::overwrite_existing);
    fs::rename(tmp, dir + "/" + TemplateIndexName);
}

} // namespace qb::store
