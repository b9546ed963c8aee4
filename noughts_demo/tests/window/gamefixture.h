#pragma once

#include "ui/tform1.h"
#include "ui/tform2.h"

#include "desktop/fakedesktop.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace noughts_demo::testing {

inline const QColor kCrossColour(10, 20, 200);
inline const QColor kNoughtColour(200, 30, 10);
inline const QColor kEmptyColour(40, 180, 60);

/// Writes a solid 57 x 57 bitmap file.
inline void writePicture(const QString &path, const QColor &colour)
{
    QImage picture(57, 57, QImage::Format_RGB32);
    picture.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(picture.save(path, "BMP")) << path.toStdString();
}

inline void writePictures(const QString &folder)
{
    writePicture(folder + QStringLiteral("/img/krest.bmp"), kCrossColour);
    writePicture(folder + QStringLiteral("/img/nol.bmp"), kNoughtColour);
    writePicture(folder + QStringLiteral("/img/Pust.bmp"), kEmptyColour);
}

/// The colour in the middle of a button's picture; invalid when it has none.
inline QColor pictureColour(const TSpeedButton *button)
{
    return button->picture().isNull() ? QColor() : button->picture().pixelColor(28, 28);
}

/// Both windows as main() builds them, started in a temporary working folder holding the
/// three pictures, with the computer's draws scripted.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        writePictures(work.path());
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        splash = std::make_unique<TForm2>();
        game = std::make_unique<TForm1>(desktop, splash.get(), random, scriptedClock());
        splash->setGameWindow(game.get());
    }

    void TearDown() override
    {
        game.reset();
        splash.reset();
        QDir::setCurrent(previousDir);
    }

    /// Dice that give the scripted cells, then cells from the counter.
    class ScriptedRandom final : public common::RandomSource {
    public:
        explicit ScriptedRandom(GameFixture &fixture) : m_fixture(fixture) {}
        void reseed(std::uint32_t seed) override { m_seed = seed; }
        std::uint32_t next() override
        {
            auto &draws = m_fixture.draws;
            if (draws.empty())
                return m_seed % 9;
            const std::uint32_t k = draws.front();
            draws.pop_front();
            return k;
        }

    private:
        GameFixture &m_fixture;
        std::uint32_t m_seed = 0;
    };

    common::Clock scriptedClock()
    {
        return [this] { return ++counter; };
    }

    QString picturePath(const QString &file) const
    {
        return work.path() + QStringLiteral("/img/") + file;
    }

    QTemporaryDir work;
    QString previousDir;
    desktop::FakeDesktop desktop;
    std::int64_t counter = 0;
    std::deque<std::uint32_t> draws;
    ScriptedRandom random{*this};
    std::unique_ptr<TForm2> splash;
    std::unique_ptr<TForm1> game;
};

} // namespace noughts_demo::testing
