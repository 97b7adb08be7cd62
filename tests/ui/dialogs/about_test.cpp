// The About text, piece by piece, and the box that shows it.
#include "ui/dialogs/about_box.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "orvanta/build_config.h"
#include "ui/dialogs/notices.h"

namespace orvanta {
namespace {

// One line break of the About text: a line feed followed by a carriage return, the reverse of the
// usual Windows pair. It is built from two QChars so that the order is plain, and every
// expectation below that splits, counts or replaces breaks depends on that order.
const QString kSep = QString(QChar(0x0A)) + QChar(0x0D);

// Written out independently of the program's table, in the order the box shows it.
QStringList ExpectedPieces(const QString& version) {
  // Each separator is a list entry of its own, so text and breaks can be compared one at a time.
  // The first line takes three entries because the version sits between two fixed pieces.
  return {
      "Orvanta [",
      version,
      "] - internet radio client by Morvessa.",
      kSep,
      QString::fromUtf8(build::kIconCredit),
      kSep,
      "История версий:",
      kSep,
      "1.0.7950.25842 (2021.10.08) - баг-фиксы!",
      kSep,
      "1.0.7950.24361 (2021.10.07) - Редизайн, баг-фиксы!",
      kSep,
      "1.0.7430.35726 (2020.05.05) - Появилась возможность скрывать иконку приложения в трее Windows "
      "(рядом с часами).",
      kSep,
      "При этом рекомендуем включить виджет приложения! Небольшой редизайн.",
      kSep,
      "1.0.7427.19098 (2020.05.04) - Улучшения! Баг фиксы!",
      kSep,
      "1.0.7293.59598 (2019.12.20) - Улучшения! Баг фиксы!",
      kSep,
      "1.0.7286.64518 (2019.12.13) - Редизайн. Автозагрузка вместе с Windows. Баг фиксы!",
      kSep,
      "1.0.7284.20121 (2019.12.11) - Улучшения! Баг фиксы!",
      kSep,
      "1.0.7280.60741 (2019.12.08) - отладка виджета рабочего стола! Баг фиксы!",
      kSep,
      "1.0.7279.1076 (2019.12.06) - редизайн виджета, мелкие изменения, баг-фиксы.",
      kSep,
      "1.0.7273.56265 (2019.11.30) - добавлен виджет для рабочего стола, мелкие изменения и улучшения, "
      "баг-фиксы.",
      kSep,
      "1.0.7270.13020 (2019.11.27) - мелкие изменения, баг-фиксы.",
      kSep,
      "1.0.7259.8314 (2019.11.16) - Запуск только одной копии программы из текущей папки. Изменен цвет "
      "спектра анимации, баг-фиксы.",
      kSep,
      "1.0.7257.34287 (2019.11.14) - Редизайн, изменения, улучшения и баг-фиксы.",
      kSep,
      "1.0.7251.1027 (2019.11.08) - Изменения, улучшения. Добавлена визулизация аудио.",
      kSep,
      "1.0.0.0 (2019.10.26) - начало. Прототип.",
      kSep,
      QString::fromUtf8(build::kAttribution),
  };
}

TEST(AboutText, MatchesPieceByPiece) {
  const QStringList expected = ExpectedPieces("1.0.7950.25842");
  // Checks the table above before it is used: 22 text pieces and 19 separators make 41. A history
  // entry added there brings a separator with it and raises this number by two.
  ASSERT_EQ(expected.size(), 41);
  const QStringList pieces = AboutPieces("1.0.7950.25842");
  // This has to stop the test, because the loop below indexes pieces by position.
  ASSERT_EQ(pieces.size(), kAboutPieceCount);
  for (qsizetype i = 0; i < expected.size(); ++i) {
    // Compares UTF-16 code units, so the Cyrillic text and the control characters must match
    // exactly. The reported piece number counts from 1.
    EXPECT_EQ(pieces[i].toStdU16String(), expected[i].toStdU16String()) << "piece " << i + 1;
  }
  // The breaks are already pieces, so joining adds nothing between them.
  EXPECT_EQ(AboutText("1.0.7950.25842"), expected.join(QString()));
}

TEST(AboutText, SeparatorsAreLineFeedThenCarriageReturnAndNeverAtTheEnds) {
  const QString text = AboutText("1.0.7950.25842");
  EXPECT_FALSE(text.startsWith(QChar(0x0A)));
  EXPECT_FALSE(text.endsWith(QChar(0x0D)));
  // The pair and each of its halves occur equally often, which leaves no stray line feed or
  // carriage return outside a separator.
  EXPECT_EQ(text.count(kSep), 19);
  EXPECT_EQ(text.count(QChar(0x0A)), 19);
  EXPECT_EQ(text.count(QChar(0x0D)), 19);
  // Two separators in a row would read LF CR LF CR and so contain CR LF. Its absence also shows
  // that there is text between every two breaks.
  EXPECT_FALSE(text.contains(QStringLiteral("\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("(рядом с часами).") + kSep + QStringLiteral("При этом")));
}

TEST(AboutText, ThisBuildCarriesItsVersion) {
  // The build's version is spelled out here and in the box test below, so both literals have to
  // follow when it changes.
  EXPECT_EQ(FileVersionText(), QStringLiteral("1.0.7950.25842"));
  EXPECT_TRUE(AboutText(FileVersionText())
                  .startsWith("Orvanta [1.0.7950.25842] - internet radio client by Morvessa." + kSep));
}

TEST(FileVersion, UnreadableVersionsGiveZeros) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"1.0.7950.25842", "1.0.7950.25842"},
      {"65535.0.0.65535", "65535.0.0.65535"},
      {"", "0.0.0.0"},
      {"1.0.7950", "0.0.0.0"},
      {"1.0.7950.25842.1", "0.0.0.0"},
      {"1.0.65536.1", "0.0.0.0"},
      {"1.0.x.1", "0.0.0.0"},
      {"1..2.3", "0.0.0.0"},
      {"1.0.7950.", "0.0.0.0"},
      {"-1.0.0.0", "0.0.0.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFileVersion(c.stored), QString::fromLatin1(c.shown)) << c.stored;
}

TEST(AboutBox, ShowsTheTextUnderTheTitleOfTheMoment) {
  std::vector<Notice> shown;
  SetNoticeHandler([&](const Notice& n) { shown.push_back(n); });
  for (const QString& title : {QStringLiteral("Orvanta - internet radio client by Morvessa"),
                               QStringLiteral("Some Title (Orvanta - internet radio client by Morvessa)")}) {
    SetApplicationTitle(title);
    ShowAboutBox();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().caption, title);
    // The box shows each LF CR pair as a single newline, so the 19 separators become 19 newlines
    // and no carriage return is left.
    EXPECT_EQ(shown.back().text, AboutText("1.0.7950.25842").replace(kSep, "\n"));
    EXPECT_EQ(shown.back().text.count('\n'), 19);
    EXPECT_FALSE(shown.back().text.contains('\r'));
    EXPECT_EQ(shown.back().icon, NoticeIcon::None);
    EXPECT_EQ(shown.back().owner, nullptr);
  }
  // The handler holds a reference to the local vector, so it is removed before the vector goes
  // away.
  SetNoticeHandler({});
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace orvanta
