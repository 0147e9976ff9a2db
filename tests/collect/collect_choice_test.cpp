// What the collect dialog offers and accepts, and what the collect command tells beside the chart
// window: a link it cannot open, an erase that was asked for and not done.
#include "collect/collect_choice.h"

#include <gtest/gtest.h>

#include "collect/collect_texts.h"
#include "collect/memory_download.h"
#include "devices/device_list.h"

namespace ostrevia {
namespace {

// Follows a collection from the device list to the texts the user reads, using plain values and no
// serial link. CollectableDevices reduces the network to candidates, InitialCollectIndex picks a
// position among them, and ChooseCollection turns that position and the erase wish into a choice.
// CollectEraseMessage and CollectPortMessage then word what went wrong. The position refers to the
// candidate list and not to the device list, so both steps must be given the same candidates in
// the same order.
TEST(CollectChoice, OffersTheLoggersOfTheNetworkInListOrder) {
  DeviceList devices;
  const DeviceEntry entries[] = {
      {"Estufa", "Murlentrack", "Murlentrack", 1, 3, 9600},
      {"Modulo", "Vextrano", "Vextrano", 2, 3, 9600},
      {"Camara", "Murlentrack", "Murlentrack", 3, 3, 9600},
      {"Controle", "K740", "K740", 4, 3, 9600},
      {"Parecido", "murlentrack", "murlentrack", 5, 3, 9600},  // no such driver: another type
      {"", "Murlentrack", "Murlentrack", 6, 3, 9600},          // no label to choose it by
  };
  for (const DeviceEntry& e : entries) devices.CreateFromEntry(e);
  const std::vector<CollectCandidate> expected = {{"Estufa", "Murlentrack"}, {"Camara", "Murlentrack"}};
  EXPECT_EQ(CollectableDevices(devices), expected);
  EXPECT_TRUE(CollectableDevices(DeviceList()).empty());
}

TEST(CollectChoice, TheLoggerCollectedLastIsChosenAgainWhileOffered) {
  const std::vector<CollectCandidate> offered = {{"Estufa", "Murlentrack"}, {"Camara", "Murlentrack"}};
  // Labels are compared exactly: "camara" does not find "Camara". A label that is empty or no
  // longer offered falls back to the first logger, index 0.
  const struct {
    const char* last;
    int index;
  } cases[] = {{"", 0}, {"Camara", 1}, {"Estufa", 0}, {"Removido", 0}, {"camara", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    EXPECT_EQ(InitialCollectIndex(offered, c.last), c.index);
  }
  // With nothing offered there is no first logger to fall back to, so the result is -1, an index
  // ChooseCollection refuses.
  EXPECT_EQ(InitialCollectIndex({}, "Camara"), -1);
}

TEST(CollectChoice, CollectingNeedsAnOfferedLogger) {
  const std::vector<CollectCandidate> offered = {{"Estufa", "Murlentrack"}, {"Camara", "Murlentrack"}};
  EXPECT_EQ(ChooseCollection(offered, 1, true), (CollectChoice{"Camara", true}));
  EXPECT_EQ(ChooseCollection(offered, 0, false), (CollectChoice{"Estufa", false}));
  // These are the nearest indexes outside a list of two: one before the start and one past the
  // end.
  for (int index : {-1, 2}) EXPECT_FALSE(ChooseCollection(offered, index, false)) << index;
  EXPECT_FALSE(ChooseCollection({}, 0, true));
}

TEST(CollectChoice, AnEraseNotDoneIsToldWithItsReason) {
  const CollectTexts& texts = DefaultCollectTexts();
  // A default report has requested unset, so nothing is told: an erase nobody asked for cannot
  // have failed.
  EraseReport notAsked;
  EraseReport done;
  done.requested = done.startWritten = done.endWritten = done.done = true;
  EraseReport refused;
  refused.requested = true;
  refused.status = 5;
  EraseReport timedOut;
  timedOut.requested = timedOut.startWritten = true;
  timedOut.status = 8;
  EraseReport disturbed;
  // No status is set here; the disturbed line alone must supply the reason.
  disturbed.requested = disturbed.startWritten = disturbed.lineDisturbed = true;
  EraseReport unknownStatus;
  unknownStatus.requested = true;
  unknownStatus.status = 42;
  // The end went unacknowledged; the logger's count of words written told what happened.
  EraseReport stillHolds;
  // Because checked is set, the count is added to the status text: the message gives the exception
  // reply and then the 14 words still held.
  stillHolds.requested = stillHolds.startWritten = stillHolds.checked = true;
  stillHolds.status = 5;
  stillHolds.wordsLeft = 14;
  EraseReport foundErased;
  // The status still says timeout, but done outweighs it: the count proved the memory gone, so
  // there is nothing to tell.
  foundErased.requested = foundErased.startWritten = foundErased.checked = foundErased.done = true;
  foundErased.status = 8;
  const struct {
    const char* what;
    EraseReport erase;
    std::string reason;  // empty: nothing is told
  } cases[] = {
      {"not asked for", notAsked, ""},
      {"done", done, ""},
      {"refused", refused, ": Resposta de exceção!"},
      {"timed out", timedOut, ": Timeout"},
      {"line disturbed", disturbed, ": chegaram na linha bytes que nenhuma troca pediu"},
      {"a status without text", unknownStatus, ": código 42"},
      {"the count shows the memory still there", stillHolds,
       ": Resposta de exceção!; o Murlentrack ainda guarda 14 palavras"},
      {"the count shows the memory gone", foundErased, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = CollectEraseMessage("Estufa", c.erase, texts);
    if (c.reason.empty()) {
      EXPECT_EQ(message, "");
      continue;
    }
    // rfind with position 0 can match only at the very start, so this is a prefix test. The text
    // after the reason is left open, except for the phrase checked next.
    EXPECT_EQ(message.rfind("A memória de \"Estufa\" não foi apagada" + c.reason, 0), 0u) << message;
    EXPECT_NE(message.find("continuam no Murlentrack"), std::string::npos) << message;
  }

  // Neither the acknowledgement nor the count came: the logger may or may not hold its memory.
  EraseReport unknown;
  // Unlike stillHolds, checked stays unset, so neither outcome may be claimed. Two codes are
  // worded separately: status 8 for the erase gives "Timeout", and checkStatus 7 for reading the
  // count gives "CRC inválido".
  unknown.requested = unknown.startWritten = unknown.unknown = true;
  unknown.status = 8;
  unknown.checkStatus = 7;
  EXPECT_EQ(CollectEraseMessage("Estufa", unknown, texts),
            "Não se sabe se a memória de \"Estufa\" foi apagada: o Murlentrack não confirmou o apagamento (Timeout) e a "
            "contagem de palavras gravadas não pôde ser lida (CRC inválido). As aquisições coletadas estão no gráfico; "
            "colete de novo para ver o que o Murlentrack ainda guarda.");
}

TEST(CollectChoice, APortThatCannotBeOpenedIsNamedWithItsReason) {
  EXPECT_EQ(CollectPortMessage("COM9", "No such file or directory"),
            "A Porta Serial COM9 não pôde ser aberta para a coleta: No such file or directory. Nada foi lido do "
            "Murlentrack.");
  // An empty reason must take its colon with it, so that the sentence ends at "coleta."
  EXPECT_EQ(CollectPortMessage("COM2", ""),
            "A Porta Serial COM2 não pôde ser aberta para a coleta. Nada foi lido do Murlentrack.");
}

}  // namespace
}  // namespace ostrevia
