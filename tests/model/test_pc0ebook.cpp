/*
 * Checks that a TPC0EBook survives its JSON form, that loading fills in absent weights and refuses
 * bad ones, and that the shared CKBook takes its figures from a TCKInfo. The book tests work on
 * plain values, while the CKBook test has to run between ModelStartup and ModelShutdown.
 */
#include "model/ckbook.h"
#include "model/instmanager.h"
#include "model/pc0ebook.h"

#include "foundation/kwerror.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <limits>

TEST(PC0EBook, NewBookAndRoundTrip) {
  // The argument sets how many predefined weights the book holds, each starting at 1.0.
  TPC0EBook book = TPC0EBook::CreateAsNew(3);
  EXPECT_EQ(book.MexpPreDefined, (QList<double>{1.0, 1.0, 1.0}));
  EXPECT_EQ(book.SaveToJosn().value(QStringLiteral("MexpPreDefined")).toArray().size(), 3);
  book.MextremeHLSides[TMextremeKind::meH] = 2;
  book.MextremeHLSides[TMextremeKind::meL] = 0.5;
  const QJsonObject jo = book.SaveToJosn();
  EXPECT_EQ(jo.value(QStringLiteral("MextremeH")).toDouble(), 2);
  EXPECT_EQ(jo.value(QStringLiteral("MextremeL")).toDouble(), 0.5);
  const TPC0EBook back = TPC0EBook::CreateFromJosn(jo, 3);
  EXPECT_EQ(back.MextremeHLSides[TMextremeKind::meH], 2);
  EXPECT_EQ(back.MextremeHLSides[TMextremeKind::meL], 0.5);
}

TEST(PC0EBook, MissingWeightsReadAsStandardAndBadOnesAreRefused) {
  const QJsonObject two{{QStringLiteral("MexpPreDefined"), QJsonArray{0.5, 2}}};
  // Two stored weights for three entries leave the third at 1.0. Asked for just one entry, the
  // same document loses its surplus 2.
  const TPC0EBook book = TPC0EBook::CreateFromJosn(two, 3);
  EXPECT_EQ(book.MexpPreDefined, (QList<double>{0.5, 2, 1.0}));
  EXPECT_EQ(book.Maverage, 1.0);
  EXPECT_EQ(book.San, 1.0);
  EXPECT_EQ(TPC0EBook::CreateFromJosn(two, 1).MexpPreDefined, (QList<double>{0.5}));
  // The weight array is required even when no entries are expected. The next case supplies an
  // empty one, so only the negative San can be the cause of its refusal.
  EXPECT_THROW(TPC0EBook::CreateFromJosn(QJsonObject{}, 0), KwError);
  EXPECT_THROW(
      TPC0EBook::CreateFromJosn(QJsonObject{{QStringLiteral("MexpPreDefined"), QJsonArray{}},
                                            {QStringLiteral("San"), -1}},
                                0),
      KwError);
  EXPECT_THROW(
      TPC0EBook::CreateFromJosn(
          QJsonObject{{QStringLiteral("MexpPreDefined"), QJsonArray{QStringLiteral("x")}}}, 1),
      KwError);
}

TEST(CKBook, ZeroUntilLoginThenCopiedFromTheProfile) {
  ModelStartup();
  ASSERT_NE(CKBook(), nullptr);
  EXPECT_EQ(CKBook()->Mubject.Maverage.班均SD, 0);
  EXPECT_EQ(CKBook()->San.班积SD增一基数, 0);
  TCKInfo info;
  // Five different values, so a figure copied into the wrong place would show.
  info.Maverage_班均SD = 1.5;
  info.HMexpara_班积SD增一基数 = 2;
  info.LMexpara_班积SD增一基数 = 3;
  info.Divisitem_班积SD增一基数 = 4;
  info.San_班积SD增一基数 = 5;
  CKBook()->LoadFromCKInfo(info);
  EXPECT_EQ(CKBook()->Mubject.MextremeHLSides[TMextremeKind::meL].Mexpara.班积SD增一基数, 3);
  EXPECT_EQ(CKBook()->Kubject.Divisitem.班积SD增一基数, 4);
  ModelShutdown();
  EXPECT_EQ(CKBook(), nullptr);
}
