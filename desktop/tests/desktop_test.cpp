#include "desktop/fakedesktop.h"
#include "desktop/jpeg.h"
#include "desktop/qtdesktop.h"
#include "desktop/wave.h"

#include "artkit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const artkit::Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

QByteArray le32(uint32_t v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (8 * i)) & 0xff);
    return out;
}

QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    QByteArray out = id + le32(uint32_t(body.size())) + body;
    if (body.size() % 2)
        out.append('\0');
    return out;
}

QByteArray pcmFormat(uint16_t formatTag = 1, uint16_t bits = 16)
{
    QByteArray f;
    auto put16 = [&f](uint16_t v) { f.append(char(v & 0xff)).append(char(v >> 8)); };
    put16(formatTag);
    put16(1);
    f += le32(8000);
    f += le32(16000);
    put16(2);
    put16(bits);
    return f;
}

QByteArray riff(const QByteArray &chunks)
{
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(Jpeg, DecodesWhatLibjpegEncoded)
{
    artkit::Canvas canvas(25, 25, {0, 0, 0});
    canvas.rect(0, 0, 12, 25, {230, 20, 20});
    QString error;
    const QImage image = desktop::decodeJpeg(bytesOf(artkit::jpeg(canvas, 95)), &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(25, 25));
    const QColor left = image.pixelColor(3, 12), right = image.pixelColor(20, 12);
    EXPECT_NEAR(left.red(), 230, 12);
    EXPECT_NEAR(left.green(), 20, 12);
    EXPECT_LT(right.red() + right.green() + right.blue(), 30);
}

TEST(Jpeg, DamagedDataGivesAReasonNotAnImage)
{
    artkit::Canvas canvas(16, 16, {10, 200, 10});
    const QByteArray good = bytesOf(artkit::jpeg(canvas));
    for (const QByteArray &bad : {QByteArray(), QByteArray("not a jpeg at all"), good.first(20)}) {
        QString error;
        EXPECT_TRUE(desktop::decodeJpeg(bad, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Jpeg, LoadingAMissingFileSaysWhy)
{
    desktop::FakeDesktop fake;
    QString error;
    EXPECT_TRUE(fake.loadJpeg(QStringLiteral("/nonexistent/picture.jpg"), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(Wave, ReadsPcmAndSkipsOtherChunks)
{
    const QByteArray samples("\x01\x02\x03\x04", 4);
    const QByteArray file =
        riff(chunk("fmt ", pcmFormat()) + chunk("LIST", "odd") + chunk("data", samples));
    const auto wave = desktop::parseWave(file);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->sampleRate, 8000);
    EXPECT_EQ(wave->channels, 1);
    EXPECT_EQ(wave->bitsPerSample, 16);
    EXPECT_EQ(wave->samples, samples);
}

TEST(Wave, RefusesWhatItCannotPlay)
{
    const QByteArray data = chunk("data", QByteArray(8, '\0'));
    const QByteArray cases[] = {
        QByteArray("RIFX\0\0\0\0WAVE", 12),
        riff(chunk("fmt ", pcmFormat(3)) + data),          // float samples
        riff(chunk("fmt ", pcmFormat(1, 12)) + data),      // odd sample size
        riff(data + chunk("fmt ", pcmFormat())),           // data before format
        riff(chunk("fmt ", pcmFormat()) + "data" + le32(1000) + "xy"), // cut short
        riff(chunk("fmt ", pcmFormat())),                  // no data
    };
    for (const QByteArray &bytes : cases) {
        QString error;
        EXPECT_FALSE(desktop::parseWave(bytes, &error)) << bytes.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(QtDesktopSound, ReportsAMissingOrForeignFile)
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("Start.wav"));
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MThd not a wave");
    file.close();

    desktop::QtDesktop real;
    const auto missing = real.playSound(dir.filePath(QStringLiteral("none.wav")));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->contains(QStringLiteral("none.wav")));
    const auto wrong = real.playSound(foreign);
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->contains(QStringLiteral("RIFF"))) << wrong->toStdString();
    EXPECT_TRUE(missing->contains(QStringLiteral("не найден"))) << missing->toStdString();
}

TEST(FakeDesktop, RecordsBoxesAndTellsBeepsBeforeThem)
{
    desktop::FakeDesktop fake;
    QStringList seenDuringBox;
    fake.onBox = [&](const desktop::FakeDesktop::Box &box) { seenDuringBox << box.text; };
    fake.beep();
    fake.showMessage(nullptr, desktop::BoxKind::Warning, QStringLiteral("t"), QStringLiteral("one"));
    fake.showMessage(nullptr, desktop::BoxKind::Plain, QStringLiteral("t"), QStringLiteral("two"));
    ASSERT_EQ(fake.boxes.size(), 2);
    EXPECT_EQ(fake.boxes[0].kind, desktop::BoxKind::Warning);
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(fake.beepsBeforeBoxes, 1);
    EXPECT_EQ(seenDuringBox, QStringList({"one", "two"}));

    fake.soundFailure = QStringLiteral("no sound device");
    EXPECT_EQ(fake.playSound(QStringLiteral("x.wav")), QStringLiteral("no sound device"));
    EXPECT_TRUE(fake.played.isEmpty());
}

} // namespace
