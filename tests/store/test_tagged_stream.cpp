/*
 * Checks the tagged byte stream in both directions: TaggedWriter puts a one-byte tag before each
 * value, and TaggedReader reads the values back in the same order, failing on anything it cannot
 * read. Integers use tag 02, 03 or 04 for one, two or four little-endian bytes. Strings use tag 06
 * with a one-byte length or 0c with a four-byte length. Lists open with 01 and close with 00. Raw
 * bytes carry no tag, so writer and reader must agree on their count.
 */
#include "tagged_stream.h"

#include <gtest/gtest.h>

using namespace qb::store;

TEST(TaggedStream, IntegersUseTheShortestForm)
{
    // Each case pairs a value with its expected hex; 300 is 0x012c, so it needs two bytes and is
    // written as 03 then 2c 01, low byte first.
    const struct {
        qint32 value;
        const char *hex;
    } cases[] = {
        {0, "0200"},           {127, "027f"},         {-128, "0280"},
        {128, "038000"},       {300, "032c01"},       {-129, "037fff"},
        {32767, "03ff7f"},     {-32768, "030080"},    {32768, "0400800000"},
        {-32769, "04ff7fffff"}, {2147483647, "04ffffff7f"},
    };
    for (const auto &c : cases) {
        TaggedWriter out;
        out.WriteInteger(c.value);
        EXPECT_EQ(out.Bytes().toHex(), QByteArray(c.hex)) << c.value;
        TaggedReader in(out.Bytes());
        qint32 back = 0;
        EXPECT_TRUE(in.ReadInteger(back));
        EXPECT_EQ(back, c.value);
        // AtEnd confirms the reader consumed exactly the bytes of one integer and no more.
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(TaggedStream, StringsSwitchToTheLongFormAt256Bytes)
{
    TaggedWriter out;
    out.WriteListBegin();
    out.WriteString("ab");
    out.WriteString(QString(255, 'x'));
    out.WriteString(QString(256, 'y'));
    out.WriteString(QString());
    out.WriteListEnd();
    // 256 does not fit a one-byte length, so the last long string switches to tag 0c with length
    // 00 01 00 00; the empty string is 06 00, and the final zero byte closes the list.
    const QByteArray expected = QByteArray::fromHex("01060261 62") + QByteArray::fromHex("06ff") +
                                QByteArray(255, 'x') + QByteArray::fromHex("0c00010000") +
                                QByteArray(256, 'y') + QByteArray::fromHex("0600") + QByteArray(1, '\0');
    EXPECT_EQ(out.Bytes(), expected);
}

TEST(TaggedStream, ReaderAcceptsBothStringFormsAndUtf8)
{
    const QString accented = QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac");
    TaggedWriter out;
    out.WriteString(accented);
    EXPECT_EQ(out.Bytes()[1], char(9)); // length counts UTF-8 bytes

    // A long-form "hi" of length 2, then the short-form UTF-8 string, then a list end, so one
    // reader must handle both string forms in turn.
    const QByteArray bytes = QByteArray::fromHex("0c02000000") + "hi" + out.Bytes() + QByteArray::fromHex("00");
    TaggedReader in(bytes);
    QString a, b;
    EXPECT_TRUE(in.ReadString(a));
    EXPECT_TRUE(in.ReadString(b));
    EXPECT_EQ(a, "hi");
    EXPECT_EQ(b, accented);
    EXPECT_TRUE(in.AtListEnd());
    EXPECT_TRUE(in.ReadListEnd());
    EXPECT_TRUE(in.AtEnd());
}

TEST(TaggedStream, DamagedInputFailsAndStaysFailed)
{
    const char *cases[] = {
        "",                 // nothing to read
        "0605616263",       // short string longer than the data
        "0cffffff7f61",     // long string length far beyond the data
        "0c0200",           // truncated long length
        "02",               // integer without its byte
        "032c",             // 16-bit integer cut short
        "040102",           // 32-bit integer cut short
        "01",               // a list begin where a string is expected
        "0a0161",           // unknown tag
    };
    for (const char *hex : cases) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        TaggedReader strings(bytes);
        QString text;
        EXPECT_FALSE(strings.ReadString(text)) << hex;
        EXPECT_FALSE(strings.Ok()) << hex;
        // Once failed, even a well-formed value is refused.
        EXPECT_FALSE(strings.ReadListEnd()) << hex;

        TaggedReader integers(bytes);
        qint32 value = 0;
        EXPECT_FALSE(integers.ReadInteger(value)) << hex;
    }
}

TEST(TaggedStream, RawBytesMixWithTaggedValues)
{
    TaggedWriter out;
    out.WriteRawBytes(QByteArray::fromHex("0203"));
    out.WriteRawByte(0xff);
    out.WriteInteger(-1);
    // -1 fits in one byte, so it follows the untagged raw bytes as 02 ff.
    EXPECT_EQ(out.Bytes().toHex(), QByteArray("0203ff02ff"));

    TaggedReader in(out.Bytes());
    QByteArray raw;
    quint8 byte = 0;
    qint32 value = 0;
    EXPECT_TRUE(in.ReadRawBytes(2, raw));
    EXPECT_TRUE(in.ReadRawByte(byte));
    EXPECT_TRUE(in.ReadInteger(value));
    EXPECT_EQ(raw.toHex(), QByteArray("0203"));
    EXPECT_EQ(byte, 0xff);
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(in.ReadRawBytes(1, raw));
}
