/*
 * Builds random player names from lists that Init puts into shared storage. Each generator copies
 * those lists when it is constructed, so Init must come first, and a later Init does not change
 * existing generators. RandomNames draws whatever the caller left open and passes it to Generate.
 */
#include "shell/random_name.h"

#include <nlohmann/json.hpp>

#include "engine/core/shared.h"
#include "engine/host/launch_options.h"

namespace zembrel::shell {
namespace {

constexpr std::string_view kInitials = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

void RandomName::Init(std::string_view json) {
  const auto lists = nlohmann::ordered_json::parse(json);
  // A list that is absent becomes empty; one of the wrong type throws.
  const auto list = [&](const char* name) { return lists.value(name, std::vector<std::string>()); };
  Shared<NameList>() = {list("boys"), list("girls"), list("last")};
}

RandomName::RandomName() : RandomName(Random(Shared<LaunchOptions>().seed.value_or(SeedFromEntropy()))) {}

RandomName::RandomName(Random rand) : names(Shared<NameList>()), rand(rand) {}

std::string RandomName::Generate(Sex sex, int middle, bool isInitial) {
  const auto& firstNames = sex == Sex::Male ? names.boys : names.girls;
  std::string name = rand.Pick(firstNames) + ' ';
  // Drawn before the middle names although it is placed last. Moving this draw would change the
  // names that a given seed produces.
  const std::string& lastName = rand.Pick(names.last);
  for (int i = 0; i < middle; ++i) {
    name += isInitial ? std::string{rand.Pick(kInitials), '.'} : rand.Pick(firstNames);
    name += ' ';
  }
  return name + lastName;
}

std::vector<std::string> RandomName::RandomNames(int number, int maxMiddleNames, std::optional<Sex> sex,
                                                 std::optional<bool> initials) {
  std::vector<std::string> generated;
  for (int i = 0; i < number; ++i) {
    const Sex drawnSex = sex ? *sex : static_cast<Sex>(rand.Range(0, 2));
    const bool isInitial = initials ? *initials : rand.Range(0, 2) == 1;
    // The upper bound is exclusive, so a maximum of 2 draws 0, 1 or 2.
    const int middle = rand.Range(0, maxMiddleNames + 1);
    generated.push_back(Generate(drawnSex, middle, isInitial));
  }
  return generated;
}

}  // namespace zembrel::shell
