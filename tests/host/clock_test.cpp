// The host clock in the PC's forms: MM-DD-YYYY and HH:MM:SS.
#include <gtest/gtest.h>

#include <regex>

#include "platform/host/host_machine.h"

namespace qz9 {
namespace {

TEST(HostClock, DateAndTimeInThePcForms) {
  HostClock clock;
  std::string date = clock.DateText();
  std::string time = clock.TimeText();
  EXPECT_TRUE(std::regex_match(date, std::regex(R"((0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])-[0-9]{4})"))) << date;
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9])"))) << time;
  EXPECT_GE(std::stoi(date.substr(6)), 2000);
}

}  // namespace
}  // namespace qz9
