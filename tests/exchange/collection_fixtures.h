// Small collections of other cataloguing programs, written by the tests from
// the formats' documented structure: a GCstar .gcs, a Tellico .tc (zip with
// tellico.xml and images, deflated through zlib) and plain Tellico XML, a Data
// Crow XML export, CSV files, and pictures made on the spot.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QVector>

#include <zlib.h>

#include <cstring>

namespace fixtures {

// Little-endian, the order zip uses for every header number.
inline void Put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}
inline void Put32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// One archive member. The defaults give a deflated entry with its true size and checksum.
struct ZipEntry {
    QString Name;
    QByteArray Data;
    bool Deflate = true;
    qint64 DeclaredSize = -1;   // a lie in the directory, when not -1
    // Flips bits of the CRC written to both headers, so it no longer matches Data.
    bool BadCrc = false;
};

// Negative window bits make zlib write a raw deflate stream without its zlib header and trailer,
// the form zip method 8 stores.
inline QByteArray RawDeflate(const QByteArray &data)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole output, so the single Z_FINISH call below completes,
    // and total_out is then the packed size.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A zip archive in the classic (not zip64) layout.
inline QByteArray MakeZip(const QVector<ZipEntry> &entries)
{
    // zip collects local headers and data in order. dir collects the matching central directory
    // entries, which go after all the data.
    QByteArray zip, dir;
    for (const ZipEntry &e : entries) {
        const QByteArray name = e.Name.toUtf8();
        const QByteArray packed = e.Deflate ? RawDeflate(e.Data) : e.Data;
        // The CRC is taken over the unpacked data and written to both headers.
        quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(e.Data.constData()), uInt(e.Data.size())));
        if (e.BadCrc)
            crc ^= 0x5a5a5a5a;
        // The uncompressed size written is the false one when DeclaredSize is set; the compressed
        // size is always the true packed length.
        const quint32 size = e.DeclaredSize >= 0 ? quint32(e.DeclaredSize) : quint32(e.Data.size());
        // Offset of this local header, taken before it is written; the central entry points back
        // to it.
        const quint32 offset = quint32(zip.size());
        // Local header: signature, version needed 20, flag 0x800 for UTF-8 names, method 8
        // (deflate) or 0 (stored), zero time and date, CRC, both sizes, name length and no extra
        // field.
        Put32(zip, 0x04034b50);
        Put16(zip, 20);
        Put16(zip, 0x800);
        Put16(zip, e.Deflate ? 8 : 0);
        Put32(zip, 0);
        Put32(zip, crc);
        Put32(zip, quint32(packed.size()));
        Put32(zip, size);
        Put16(zip, quint16(name.size()));
        Put16(zip, 0);
        zip += name;
        zip += packed;
        // Central entry: the same fields plus version made by, and zero comment length, disk
        // number and internal and external attributes, then the local header offset.
        Put32(dir, 0x02014b50);
        Put16(dir, 20);
        Put16(dir, 20);
        Put16(dir, 0x800);
        Put16(dir, e.Deflate ? 8 : 0);
        Put32(dir, 0);
        Put32(dir, crc);
        Put32(dir, quint32(packed.size()));
        Put32(dir, size);
        Put16(dir, quint16(name.size()));
        Put16(dir, 0);
        Put16(dir, 0);
        Put16(dir, 0);
        Put16(dir, 0);
        Put32(dir, 0);
        Put32(dir, offset);
        dir += name;
    }
    // End of central directory: signature, disk numbers 0, the entry count for this disk and in
    // total, the directory's size and offset, and no comment.
    const quint32 dirOffset = quint32(zip.size());
    zip += dir;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, quint16(entries.size()));
    Put16(zip, quint16(entries.size()));
    Put32(zip, quint32(dir.size()));
    Put32(zip, dirOffset);
    Put16(zip, 0);
    return zip;
}

// A picture of the given size and colour in the given format.
inline QByteArray Picture(int w, int h, const char *format = "PNG", QRgb colour = qRgb(200, 30, 30))
{
    // An RGB32 image in one colour, encoded into the in-memory buffer by the writer for format, so
    // the bytes are a whole file of that format.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline bool Write(const QString &path, const QByteArray &bytes)
{
    // Returns true only when the file opened and every byte was written.
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A GCstar software collection: item attributes and child elements (lists as
// <line><col>). `cover` and `shot` are the image attributes' values.
inline QByteArray GCstarSoftware(const QString &cover, const QString &shot)
{
    // The first item fills most attributes and has two genre lines. The second has a released
    // value and a price that are neither a date nor a number, which the import test counts as
    // unreadable.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<collection type=\"GCsoftware\" items=\"2\" version=\"1.7.3\">\n"
               " <information>\n  <maxId>2</maxId>\n </information>\n"
               " <item\n  id=\"1\"\n  name=\"Gráficos Ünïcode 日本\"\n  editor=\"Ölmüller &amp; Söhne\"\n"
               "  platform=\"DVD-ROM\"\n  version=\"2.10.38\"\n  serial=\"AB-12-ÆØ\"\n  price=\"€ 12,50\"\n"
               "  released=\"24/09/2009\"\n  added=\"Nov 09, 2004\"\n  url=\"https://example.org/gimp\"\n"
               "  image=\"%1\"\n  screenshot1=\"%2\"\n  favourite=\"\"\n >\n"
               "  <genre>\n   <line>\n    <col>Graphics</col>\n   </line>\n   <line>\n    <col>Photo</col>\n   </line>\n  </genre>\n"
               "  <description>Paints pictures.\nSecond line – ünïcode.</description>\n"
               "  <comments>Bought at the fair</comments>\n"
               " </item>\n"
               " <item\n  id=\"2\"\n  name=\"Second\"\n  released=\"someday soon\"\n  price=\"12.5.3\"\n >\n"
               " </item>\n"
               "</collection>\n")
        .arg(cover, shot)
        .toUtf8();
}

// A GCstar video game of the games model, with a German-style date.
inline QByteArray GCstarGames()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<collection type=\"GCgames\" items=\"1\" version=\"1.7.3\">\n"
        " <item id=\"1\" name=\"Half-Life\" platform=\"PC\" editor=\"Sierra\" developer=\"Valve\" "
        "released=\"19.11.1998\" rating=\"9\">\n"
        "  <genre><line><col>Shooter</col></line></genre>\n"
        " </item>\n"
        "</collection>\n");
}

// tellico.xml: a video-game collection (type 11) with its field list, a
// list field, a date field of year/month/day, and images named by id.
inline QByteArray TellicoXml(const QByteArray &imagesSection)
{
    // imagesSection goes just before </collection>, so the same entries serve both the zip form,
    // with image files, and the plain form, with embedded images.
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE tellico PUBLIC \"-//Robby Stephenson/DTD Tellico V11.0//EN\" "
               "\"http://periapsis.org/tellico/dtd/v11/tellico.dtd\">\n"
               "<tellico xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\">\n"
               " <collection title=\"Spiele\" type=\"11\">\n"
               "  <fields>\n"
               "   <field flags=\"8\" title=\"Title\" category=\"General\" format=\"1\" type=\"1\" name=\"title\"/>\n"
               "   <field flags=\"7\" title=\"Genre\" category=\"General\" format=\"0\" type=\"1\" name=\"genre\"/>\n"
               "   <field flags=\"6\" title=\"Publisher\" category=\"General\" format=\"0\" type=\"1\" name=\"publisher\"/>\n"
               "   <field flags=\"2\" title=\"Platform\" category=\"General\" format=\"0\" type=\"3\" name=\"platform\"/>\n"
               "   <field flags=\"0\" title=\"Purchase Date\" category=\"Personal\" format=\"4\" type=\"12\" name=\"pur_date\"/>\n"
               "   <field flags=\"0\" title=\"Cover\" category=\"Cover\" format=\"4\" type=\"10\" name=\"cover\"/>\n"
               "   <field flags=\"0\" title=\"Comments\" category=\"Comments\" format=\"4\" type=\"2\" name=\"comments\"/>\n"
               "   <field flags=\"0\" title=\"Date Created\" category=\"Personal\" format=\"4\" type=\"12\" name=\"cdate\"/>\n"
               "  </fields>\n"
               "  <entry id=\"1\">\n"
               "   <title>Zelda – Ocarina ★</title>\n"
               "   <genres>\n    <genre>Adventure</genre>\n    <genre>RPG</genre>\n   </genres>\n"
               "   <publisher>任天堂</publisher>\n"
               "   <platform>Nintendo 64</platform>\n"
               "   <pur_date>\n    <year>2009</year>\n    <month>9</month>\n    <day>24</day>\n   </pur_date>\n"
               "   <cover>0123abcd.png</cover>\n"
               "   <comments>Line one\nLine two</comments>\n"
               "   <cdate><year>2020</year><month>01</month><day>02</day></cdate>\n"
               "  </entry>\n"
               "  <entry id=\"2\">\n"
               "   <title>No cover</title>\n"
               "   <cover>missing0.png</cover>\n"
               "  </entry>\n")
           + imagesSection
           + QByteArrayLiteral(" </collection>\n</tellico>\n");
}

inline QByteArray TellicoZip(const QByteArray &png)
{
    // tellico.xml is deflated and the PNG is stored. The image id matches entry 1's cover, while
    // no image provides entry 2's missing0.png.
    const QByteArray images = "  <images>\n   <image format=\"PNG\" id=\"0123abcd.png\" width=\"40\" height=\"30\"/>\n  </images>\n";
    return MakeZip({{QStringLiteral("tellico.xml"), TellicoXml(images), true},
                    {QStringLiteral("images/0123abcd.png"), png, false}});
}

inline QByteArray TellicoPlainWithImages(const QByteArray &png)
{
    // Here the PNG is carried inside its image element as base64 text.
    return TellicoXml("  <images>\n   <image format=\"PNG\" id=\"0123abcd.png\" width=\"40\" height=\"30\">"
                      + png.toBase64() + "</image>\n  </images>\n");
}

// A Data Crow XML export of software: elements per field, references nested.
inline QByteArray DataCrowSoftware(const QString &front)
{
    // front fills picture-front; the developer is a nested element with its own id and name.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<data-crow-objects>\n"
               " <software>\n"
               "  <id>4f1c-9a</id>\n"
               "  <title>Àpp Ünïcode</title>\n"
               "  <developers>\n   <developer>\n    <id>77</id>\n    <name>Dévelo Inc.</name>\n   </developer>\n  </developers>\n"
               "  <platform>Windows</platform>\n"
               "  <webpage>http://dc.example/app</webpage>\n"
               "  <picture-front>%1</picture-front>\n"
               "  <description>Ein Programm</description>\n"
               "  <year>2004</year>\n"
               " </software>\n"
               "</data-crow-objects>\n")
        .arg(front)
        .toUtf8();
}

} // namespace fixtures
