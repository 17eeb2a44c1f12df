/*
 * Sends one damaged board stream through a filter and prints the verdict and the delivered frames.
 * It makes no assertion of its own, so the result is read from the output.
 */
#include "procyra/pipeline/FrameLossTestStream.h"
#include "procyra/flow/PipelineTestSupport.h"
#include <gtest/gtest.h>
using namespace frame_loss;
static void Try(Board b, const Damage& d, size_t item = 0) {
  // The flag is global, so it is put back to 0 at the end, whatever it was before.
  gRadarParameter.ReplayFlag = 1;
  const Sent sent = Send(b, d);
  tagRADARPARAMETER param;
  BoardRecord(b, &param);
  std::unique_ptr<CRadarDataFilter> filter = MakeFilter(b.filter);
  auto out = split_test::Run(*filter, param, sent.stream, ItemEnds(sent, item), 0, sent.itemChannels);
  std::vector<OutFrame> frames;
  ReadOut(sent, out, &frames);
  printf("%s | %s\n", Describe(b, d).c_str(), Judge(sent, out).c_str());
  // A frame with id 3 whose channel 0 saw 1 and 2 prints as "id 3: ch0{1 2 }".
  for (auto& o : frames) { printf(" id %llu:", (unsigned long long)o.id); for (size_t x = 0; x < o.seen.size(); ++x) { printf(" ch%zu{", x); for (int f : o.seen[x]) printf("%d ", f); printf("}"); } printf("\n"); }
  gRadarParameter.ReplayFlag = 0;
}
TEST(Scratch, G) {
  Board b;
  b.filter = Filter::kGarnet;
  b.garnetE = true;
  b.newFormat = 1;
  b.usb = true;
  b.chips = 2;
  b.rxBits[0] = 3; b.rxBits[1] = 2;
  b.chirpsPerRow = 4;
  b.samples = 3;
  b.frames = 6;
  b.firstCounter = 5;
  Try(b, Damage::Packets(b, 1, 3, 7, 16, Harm::kCounterNext));
}
