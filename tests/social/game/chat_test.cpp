#include <limits>
#include <numeric>
#include <set>

#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"
#include "engine/render/viewport.h"
#include "realtime/rules/rules.h"
#include "services/localization/localization.h"
#include "social/backend/clan_chat.h"
#include "social/backend/db_cache.h"
#include "social/backend/device_time.h"
#include "social/backend/friend_records.h"
#include "social/backend/friends.h"
#include "social/backend/keys.h"
#include "social/backend/player_prefs_data.h"
#include "social/backend/readers.h"
#include "social/game/chat/player_db_cache.h"
#include "social/ui/chat/chat_list.h"
#include "social/ui/chat/chat_view.h"
#include "social/ui/chat/friends_chat_view.h"
#include "social/ui/chat/lives_bank_view.h"
#include "social/ui/chat/message_list_item.h"
#include "social/ui/chat/unread_messages.h"
#include "social/ui/core/display_text.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

using services::Tr;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class ChatTest : public test::SocialTest {
 protected:
  void SetUp() override {
    SignIn();
    service->Set("users/tobi", Value::Of({{"name", "Tobi"}}));
  }

  std::vector<Ref<Object>> Rows() const { return Find("Messages/Content")->Children(); }
  // Posts two texts more than have rows, behind a request that is there already.
  // The lives bank's panel over a player with one life, its one row "a" from Tobi and `count` lives; the bank's path.
  std::string OpenBankWithOneRow(int count) {
    const std::string bank = "lives/" + me.id;
    Seed("users/" + me.id + "/lives", 1);
    Seed(bank, Value::Of({{"cnt", count}, {"items", Value::Of({{"a", Value::Of({{"name", "Tobi"}})}})}}));
    Await(stack->PushAsync("LivesBankPanel"));
    Settle();
    return bank;
  }

  // In a language read from the right the player's texts go at the left and everyone else's at the right, each with its
  // sender's picture at the outer edge, as in the other languages the other way round. `post` (text, own) posts a text;
  // `ownSide` and `otherSide` lead from a row to the parts of each sender's side.
  void ExpectTextsAtTheirSendersSides(const std::function<void(const std::string&, bool)>& post,
                                      const std::string& ownSide, const std::string& otherSide,
                                      bool withTails = false) {
    for (const bool fromTheRight : {true, false}) {
      const std::string language = fromTheRight ? "AR" : "EN";
      SCOPED_TRACE(language);
      services::Localization::Instance().SetLanguage(language);
      post("theirs " + language, false);
      post("mine " + language, true);
      Wait(0.5);
      const auto rowOf = [this](const std::string& text) {
        for (const Ref<Object>& row : Rows()) {
          if (WordsOf(row).find(text + "|") != std::string::npos) return row;
        }
        return Ref<Object>();
      };
      const Ref<Object> own = rowOf("mine " + language);
      const Ref<Object> other = rowOf("theirs " + language);
      ASSERT_TRUE(own && other);
      const auto middle = [](const Ref<Object>& row, const std::string& path) {
        return ScreenRect(*row->Find(path)).Center().x;
      };
      EXPECT_EQ(middle(own, ownSide + "Sender") < kScreenWidth / 2, fromTheRight);
      EXPECT_EQ(middle(own, ownSide + "Sender") < middle(own, ownSide + "Bubble"), fromTheRight);
      EXPECT_EQ(middle(other, otherSide + "Sender") > kScreenWidth / 2, fromTheRight);
      EXPECT_EQ(middle(other, otherSide + "Sender") > middle(other, otherSide + "Bubble"), fromTheRight);
      if (!withTails) continue;
      // A bubble's tail points at its sender's picture.
      const auto sprite = [](const Ref<Object>& row, const std::string& path) {
        return row->Find(path)->Get<Image>()->GetSprite().Name();
      };
      EXPECT_EQ(sprite(own, ownSide + "Bubble"), fromTheRight ? "bubble_own_left" : "bubble_own");
      EXPECT_EQ(sprite(other, otherSide + "Bubble"), fromTheRight ? "bubble_other_right" : "bubble_other");
    }
  }

  void ExpectALongChatToDropItsOldestTexts(const std::string& chat, Value::Map fields) {
    for (size_t number = 0; number < RecentTexts::kMost + 2; ++number) {
      fields["content"] = fmt::format("text {}", number);
      service->Set(fmt::format("{}/m{:04}", chat, number), fields);
    }
    me.Client().Sync();
    Settle();
    ASSERT_EQ(Rows().size(), RecentTexts::kMost + 1);
    EXPECT_THAT(Rows()[1]->GetAllInChildren<Text>(),
                testing::Contains(testing::Truly([](const Ref<Text>& label) { return label->GetText() == "text 2"; })));
  }
  // A history of more texts than have rows, there when the chat opens: the newest page shows, and each scroll to the
  // top brings the page before, until the texts fill their rows.
  void ExpectAHistoryToComeByPages(const std::string& chat, Value::Map fields) {
    Value::Map texts;
    for (size_t number = 0; number < RecentTexts::kMost + 2; ++number) {
      fields["content"] = fmt::format("text {}", number);
      fields["createdAt"] = number;
      texts[fmt::format("m{:04}", number)] = fields;
    }
    Seed(chat, texts);
    ASSERT_EQ(Rows().size(), size_t{kChatPage});
    EXPECT_THAT(WordsOf(Rows().back()), HasSubstr("text 201|"));

    const Ref<ScrollView> scroll = Find("Messages")->Get<ScrollView>();
    for (int page = 0; page < 6; ++page) {
      scroll->SetVerticalNormalizedPosition(0);
      Settle();
      scroll->SetVerticalNormalizedPosition(1);
      Settle();
      Settle();
    }
    ASSERT_EQ(Rows().size(), RecentTexts::kMost);
    EXPECT_THAT(WordsOf(Rows().front()), HasSubstr("text 2|"));
    EXPECT_THAT(WordsOf(Rows()[1]), HasSubstr("text 3|"));
    EXPECT_THAT(WordsOf(Rows().back()), HasSubstr("text 201|"));
  }
  // Removes a message: through the service, or on this device first, where the window is one short until the service
  // answers and refills it.
  void Remove(const std::string& path, bool isLocalFirst) {
    if (!isLocalFirst) return Seed(path, nullptr);
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    const Task<> removed = platform::SetValueAsync(me.Client().Reference(path), nullptr);
    Settle();
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Await(removed);
    me.Client().Sync();
    Settle();
  }
  // A history of sixty texts, and the player reads the older rows of the newest page. Texts of the page go below them,
  // through the service and on this device first, so that the page reaches back for the one before each: the rows in
  // view stay where they are.
  void ExpectRowsThatThePageReachesBackForToLeaveTheRowsInView(const std::string& chat, Value::Map fields) {
    Value::Map texts;
    for (int number = 0; number < 60; ++number) {
      fields["content"] = fmt::format("text {}", number);
      fields["createdAt"] = number;
      texts[fmt::format("m{:04}", number)] = fields;
    }
    Seed(chat, texts);
    const Ref<ScrollView> scroll = Find("Messages")->Get<ScrollView>();
    scroll->SetOffset({0, scroll->GetViewport()->Size().y});
    Settle();
    const std::vector<Ref<Object>> rows = Rows();
    const auto inView = std::ranges::find_if(
        rows, [&](const Ref<Object>& row) { return Find("Messages")->Get<ChatScroll>()->Shows(*row); });
    ASSERT_NE(inView, rows.end());
    const Ref<Object> read = *inView;
    const float shownAt = ScreenRect(*read).min.y;

    for (const bool isLocalFirst : {false, true}) {
      Remove(fmt::format("{}/m{:04}", chat, isLocalFirst ? 57 : 58), isLocalFirst);
      Settle();
      EXPECT_THAT(WordsOf(Rows().front()), HasSubstr(isLocalFirst ? "text 8|" : "text 9|")) << isLocalFirst;
      EXPECT_NEAR(ScreenRect(*read).min.y, shownAt, 0.5f) << isLocalFirst;
    }
  }
  // Scrolls up a screen at a time to the top, and gives the numbers of the texts "<prefix>N" that have rows then.
  std::vector<int> TextsUpToTheTop(const std::string& prefix) {
    const Ref<ScrollView> scroll = Find("Messages")->Get<ScrollView>();
    const float screen = scroll->GetViewport()->Size().y;
    for (int step = 0; step < 1000 && scroll->Offset().y > 0; ++step) {
      scroll->SetOffset({scroll->Offset().x, std::max(0.0f, scroll->Offset().y - screen)});
      Settle();
    }
    std::vector<int> texts;
    for (const Ref<Object>& row : Rows()) {
      const std::string words = WordsOf(row);
      const size_t at = words.find(prefix);
      if (at != std::string::npos) texts.push_back(std::stoi(words.substr(at + prefix.size())));
    }
    return texts;
  }
  // The numbers of the newest texts that have rows, when the newest is `last`.
  static std::vector<int> NewestTexts(int last) {
    std::vector<int> texts(RecentTexts::kMost);
    std::iota(texts.begin(), texts.end(), last + 1 - static_cast<int>(RecentTexts::kMost));
    return texts;
  }
  static std::string WordsOf(const Ref<Object>& row) {
    std::string words;
    for (const Ref<Text>& label : row->GetAllInChildren<Text>()) words += label->GetText() + "|";
    return words;
  }
  // In every language, the button that asks for lives draws its words hardly smaller than the one beside it, which
  // has room enough: a label that shrinks far under its neighbour looks out of place.
  void ExpectTheAskLabelAsLargeAsTheWriteLabel(const std::string& ask) {
    for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
      Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
      Settle();
      const float asked = Find(ask + "/Label")->Get<Text>()->Layout().size;
      const float written = Find("Write/Label")->Get<Text>()->Layout().size;
      EXPECT_GE(asked, written * 0.9f) << language << ": " << Find(ask + "/Label")->Get<Text>()->GetText();
    }
  }
  void Write(const std::string& text, const std::string& lastKey = "return") {
    Tap("Write");
    Settle();
    Type(text);
    PressKey(lastKey);
    Settle();
  }
};

class ClanChat : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    MoveTo("owls");
    Await(stack->PushAsync("PlainChatPanel"));
    Settle();
  }

  void MoveTo(const std::string& clan) {
    service->Set("clans/" + clan, Value::Of({{"name", clan}, {"adminId", "tobi"}}));
    service->Set("members/" + clan,
                 Value::Of({{me.id, Value::Of({{"name", "Me"}})}, {"tobi", Value::Of({{"name", "Tobi"}})}}));
    service->Set("users/tobi/clanId", clan);
    Seed("users/" + me.id + "/clanId", clan);
  }

  void Post(const std::string& path, Value::Map fields) {
    fields.try_emplace("userId", "tobi");
    fields.try_emplace("name", "Tobi");
    Seed("messages/" + path, fields);
  }
};

TEST_F(ClanChat, AClosingRowTakesOnlyItselfAlongAndComesBackWholeForAnotherMessage) {
  Post("owls/a", {{"content", "first"}});
  Post("owls/b", {{"lives", 4}});
  Post("owls/c", {{"content", "last"}});
  Tap("Footer/Help");
  Wait(0.3);
  Seed("messages/owls/a", nullptr);
  Wait(1.5);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(TextOf("Words"), "last");

  Post("owls/d", {{"content", "one"}});
  Post("owls/e", {{"content", "two"}});
  for (const Ref<Object>& row : Rows()) {
    EXPECT_EQ(row->LocalScale(), Vec3(1));
    EXPECT_FALSE(row->Find("Ask")->IsActive());
  }
}

// A chat out of sight keeps no timer running; shown again, each text tells its age at once and goes on telling it.
TEST_F(ClanChat, InArabicThePlayersTextsAreAtTheLeftAndOthersAtTheRight) {
  int count = 0;
  ExpectTextsAtTheirSendersSides(
      [&](const std::string& text, bool own) {
        Value::Map fields{{"content", text}, {"createdAt", ++count}};
        if (own) fields.insert({{"userId", me.id}, {"name", "Me"}});
        Post(fmt::format("owls/t{}", count), fields);
      },
      "", "");
}

TEST_F(ClanChat, SentTimesTickOnlyWhileTheChatShowsAndCatchUpWhenItShowsAgain) {
  Post("owls/a", {{"content", "hello"}, {"createdAt", Value::ServerTime()}});
  Wait(1);
  const auto age = [&] { return Rows().front()->GetInChildren<SentTimeLabel>()->Get<Text>()->GetText(); };
  const std::string sent = age();
  const Ref<Object> chat = Find("Messages");
  const int tasksWhileShown = LiveTaskCount();

  chat->SetActive(false);
  Settle();
  EXPECT_EQ(LiveTaskCount(), tasksWhileShown - 1);
  Wait(5 * 60);
  chat->SetActive(true);
  Settle();
  const std::string shownAgain = age();
  EXPECT_NE(shownAgain, sent);
  Wait(60);
  EXPECT_NE(age(), shownAgain);
  EXPECT_EQ(LiveTaskCount(), tasksWhileShown);
}

// A text's age takes two units, and the longest of them still fits beside a long name in every language, inside a
// bubble that stays on the screen on either side.
TEST_F(ClanChat, TheLongestAgeOfATextIsShownWholeBesideTheSendersName) {
  Post("owls/a", {{"name", "Maximiliane Kühn"}, {"content", "Hi"}, {"createdAt", Value::ServerTime()}});
  Post("owls/b",
       {{"userId", me.id}, {"name", "Maximiliane Kühn"}, {"content", "Hi"}, {"createdAt", Value::ServerTime()}});
  Wait(1);
  const TimeSpan longest[] = {TimeSpan::FromSeconds(59 * 60 + 59), TimeSpan::FromSeconds(23 * 3600 + 59 * 60),
                              TimeSpan::FromHours(47)};
  ASSERT_EQ(Rows().size(), 2u);
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    for (const TimeSpan span : longest) {
      for (const Ref<Object>& row : Rows()) row->GetInChildren<SentTimeLabel>()->SetSentAt(DeviceNow() - span);
      Settle();
      for (const Ref<Object>& row : Rows()) {
        const Ref<Text> age = row->GetInChildren<SentTimeLabel>()->Get<Text>();
        const Rect bubble = ScreenRect(*age->GetObject().Parent()->Parent());
        EXPECT_FALSE(age->Layout().truncated) << language << ": " << age->GetText();
        EXPECT_FALSE(age->GetObject().Parent()->Find("Name")->Get<Text>()->Layout().truncated) << language;
        EXPECT_LE(bubble.Max().x, 1080) << language << ": " << age->GetText();
        EXPECT_GE(bubble.min.x, 0) << language << ": " << age->GetText();
      }
    }
  }
}

TEST_F(ClanChat, ALongHistoryComesByPagesAsThePlayerScrollsUpToTheRowsItKeeps) {
  ExpectAHistoryToComeByPages("messages/owls", {{"userId", "tobi"}, {"name", "Tobi"}});
}

// One member floods the chat through the service; its newest page, and the request of a stranger who asked to join
// before the flood, stay readable to the admin, and the chat keeps only so many messages. Scrolling up, the admin reads
// every text back from the newest, in order and with none missing between the pages that the flood went past, as far
// as the rows go. Opened afresh, it shows the newest page, the request to join and a clan mate's request for lives
// from before the flood.
TEST_F(ClanChat, AFloodOfTextsLeavesTheOpenRequestsReadableAndScrollingUpReadsEveryText) {
  const Player mal = AddPlayer("Mal");
  const Player nora = AddPlayer("Nora");
  As(me);
  Seed("clans/owls/adminId", me.id);
  service->Set("members/owls/" + mal.id, Value::Of({{"name", "Mal"}}));
  service->Set("users/" + mal.id + "/clanId", "owls");
  Await(platform::SetValueAsync(nora.Client().Reference("messages/owls/request"),
                                Value::Of({{"userId", nora.id}, {"content", "JOIN_CLAN_REQUEST"}})));
  Await(platform::SetValueAsync(mal.Client().Reference("messages/owls/lives"),
                                Value::Of({{"userId", mal.id}, {"createdAt", Value::ServerTime()}})));
  Wait(1);

  constexpr int kFlood = 6000;
  constexpr int kPerWrite = 500;
  for (int first = 0; first < kFlood; first += kPerWrite) {
    realtime::Update flood;
    for (int number = first; number < first + kPerWrite; ++number) {
      flood[fmt::format("flood{:05}", number)] = Value::Of(
          {{"userId", mal.id}, {"content", fmt::format("flood {}", number)}, {"createdAt", Value::ServerTime()}});
    }
    Await(platform::UpdateChildrenAsync(mal.Client().Reference("messages/owls"), flood));
    // The service brings a window up to date once for all the commits that came in meanwhile, so the admin's newest
    // page hears each write on its own only if it is waited for; then the texts overrun the rows that they may keep.
    me.Client().Sync();
  }
  Settle();
  Wait(0.5);

  EXPECT_EQ(Stored("messages/owls").Children().size(), realtime::kMaxChatMessages);
  ASSERT_EQ(Rows().size(), RecentTexts::kMost + 2);
  EXPECT_THAT(WordsOf(Rows()[0]), HasSubstr("Nora"));
  EXPECT_TRUE(Find("Accept")->IsActiveInHierarchy());
  EXPECT_THAT(WordsOf(Rows()[1]), HasSubstr("Mal"));
  EXPECT_TRUE(Rows()[1]->Find("Ask")->IsActiveInHierarchy());
  EXPECT_THAT(WordsOf(Rows().back()), HasSubstr("flood 5999|"));

  EXPECT_EQ(TextsUpToTheTop("flood "), NewestTexts(kFlood - 1));
  EXPECT_THAT(WordsOf(Rows()[0]), HasSubstr("Nora"));
  EXPECT_THAT(WordsOf(Rows()[1]), HasSubstr("Mal"));

  Await(stack->Pop());
  Await(stack->PushAsync("PlainChatPanel"));
  Settle();
  ASSERT_EQ(Rows().size(), size_t{kChatPage} + 2);
  EXPECT_THAT(WordsOf(Rows()[0]), HasSubstr("Nora"));
  EXPECT_TRUE(Rows()[1]->Find("Ask")->IsActiveInHierarchy());
  EXPECT_THAT(WordsOf(Rows().back()), HasSubstr("flood 5999|"));
}

// A flood leaves a gap above an open request R, which is older than the newest page, beside another, C. Requests go
// while the player helps one of them, so that its row is closing, and what the gap holds is still read by scrolling up
// (each in a clan of its own).
TEST_F(ClanChat, AGapAboveARequestThatGoesIsReadPastTheRowsThatAreClosing) {
  const struct {
    const char* clan;
    const char* helped;
    std::vector<const char*> removed;
  } cases[] = {
      {"helped", "m0151", {"m0151", "m0150"}},
      {"closing", "m0150", {"m0150"}},
      {"answered", "", {"m0150", "m0151"}},
  };
  for (const auto& [clan, helped, removed] : cases) {
    MoveTo(clan);
    Settle();
    // The second write goes past the whole newest page and leaves the gap above R; the third pushes R and C out.
    for (const auto& [first, last] : {std::pair{0, 100}, {100, 200}, {200, 202}}) {
      realtime::Update write;
      for (int number = first; number < last; ++number) {
        Value::Map fields{{"userId", "tobi"}, {"name", "Tobi"}, {"createdAt", number}};
        // The service gives a request without a text an empty one.
        if (number == 150 || number == 151) {
          fields["lives"] = 4;
          fields["content"] = "";
        } else {
          fields["content"] = fmt::format("text {}", number);
        }
        write[fmt::format("messages/{}/m{:04}", clan, number)] = Value(fields);
      }
      service->Commit(write);
      me.Client().Sync();
      Settle();
    }
    if (*helped != '\0') {
      const std::vector<Ref<Object>> rows = Rows();
      const auto row = std::ranges::find_if(
          rows, [&](const Ref<Object>& shown) { return shown->Get<MessageListItem>()->Data().Id() == helped; });
      ASSERT_NE(row, rows.end()) << clan;
      (*row)->FindDeep("Help")->Get<Button>()->Click();
      Wait(0.3);
    }
    for (const char* id : removed) Seed(fmt::format("messages/{}/{}", clan, id), nullptr);
    Wait(3);

    std::vector<int> texts(202);
    std::iota(texts.begin(), texts.end(), 0);
    std::erase_if(texts, [](int number) { return number == 150 || number == 151; });
    EXPECT_EQ(TextsUpToTheTop("text "), texts) << clan;
  }
}

// What the newest page reaches back for, once one of its texts goes, was there before: it is not unread, unlike what
// arrives while the chat is out of sight, and the player reading older rows stays where they are.
TEST_F(ClanChat, WhatTheNewestPageReachesBackForIsNeitherUnreadNorScrolledTo) {
  // The admin may remove any message.
  Seed("clans/owls/adminId", me.id);
  ExpectRowsThatThePageReachesBackForToLeaveTheRowsInView("messages/owls", {{"userId", "tobi"}, {"name", "Tobi"}});
  const UnreadMessages& unread = Shared<UnreadMessages>();
  Find("Chat")->SetActive(false);
  for (const bool isLocalFirst : {false, true}) {
    Remove(fmt::format("messages/owls/m{:04}", isLocalFirst ? 55 : 56), isLocalFirst);
    EXPECT_EQ(unread.Count().Get(), 0) << isLocalFirst;
  }
  Post("owls/new", {{"content", "new"}, {"createdAt", 100}});
  EXPECT_EQ(unread.Count().Get(), 1);
}

// Whatever arrives while the chat is out of sight is unread, a request as much as a text, although the request's own
// window may hear of it before the newest page does; a request to join is so only for the admin, who alone sees it
// (each in a clan of its own).
TEST_F(ClanChat, EveryKindOfMessageThatArrivesOutOfSightIsUnread) {
  const Value::Map joinRequest{{"content", "JOIN_CLAN_REQUEST"}, {"userId", "nora"}};
  const struct {
    const char* clan;
    Value::Map fields;
    bool isAdmin;
    int unread;
  } cases[] = {
      {"text", {{"content", "hello"}}, false, 1},
      {"lives", {{"content", ""}, {"lives", 4}}, false, 1},
      {"admin", joinRequest, true, 1},
      {"member", joinRequest, false, 0},
  };
  const UnreadMessages& unread = Shared<UnreadMessages>();
  const Ref<Object> chat = Find("Chat");
  for (auto [clan, fields, isAdmin, count] : cases) {
    MoveTo(clan);
    if (isAdmin) Seed(fmt::format("clans/{}/adminId", clan), me.id);
    chat->SetActive(false);
    fields["createdAt"] = Value::ServerTime();
    Post(fmt::format("{}/new", clan), fields);
    EXPECT_EQ(unread.Count().Get(), count) << clan;
    chat->SetActive(true);
    Settle();
  }
}

// A member who floods the chat out of the player's sight leaves unread only the texts that keep their rows, in the
// count and in what the device stores; a message taken out is unread no more.
TEST_F(ClanChat, OnlyMessagesThatKeepARowStayUnread) {
  Find("Chat")->SetActive(false);
  for (size_t number = 0; number < RecentTexts::kMost + 5; ++number) {
    service->Set(fmt::format("messages/owls/m{:04}", number),
                 Value::Of({{"content", "spam"}, {"userId", "tobi"}, {"name", "Tobi"}, {"createdAt", number + 1}}));
  }
  me.Client().Sync();
  Settle();
  const UnreadMessages& unread = Shared<UnreadMessages>();
  EXPECT_EQ(unread.Count().Get(), static_cast<int>(RecentTexts::kMost));
  EXPECT_EQ(StoredUnreadMessages().Get().size(), RecentTexts::kMost);
  EXPECT_FALSE(StoredUnreadMessages().Get().contains("m0004"));
  Remove("messages/owls/m0204", false);
  EXPECT_EQ(unread.Count().Get(), static_cast<int>(RecentTexts::kMost) - 1);
}

// A clan mate writes his own messages. One whose content is a record, or an event that this game's rows have no part
// for, is of no kind that the game shows: it has no row, nor counts as unread, nor logs, beside a request for lives
// that has both.
TEST_F(ClanChat, AMessageOfNoKindTheRowsShowIsNotListed) {
  const Ref<Object> chat = Find("Chat");
  chat->SetActive(false);
  Post("owls/odd", {{"content", Value::Of({{"text", "hi"}})}, {"createdAt", Value::ServerTime()}});
  Post("owls/event", {{"content", "ActivityMessage"}, {"createdAt", Value::ServerTime()}});
  Post("owls/keyed", {{"content", "an ActivityMessage"}, {"key", "cup"}, {"createdAt", Value::ServerTime()}});
  Post("owls/ask", {{"content", ""}, {"createdAt", Value::ServerTime()}});
  EXPECT_EQ(Shared<UnreadMessages>().Count().Get(), 1);
  chat->SetActive(true);
  Settle();
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0]->Get<MessageListItem>()->Data().Id(), "ask");
  EXPECT_THAT(TakeLog(LogLevel::Error), IsEmpty());
}

// Messages that get no row, such as another client's event messages, fill the newest page and leave it without rows:
// the texts before them are still read, when the chat opens afresh and when they come in one write with a text that
// the chat has not yet heard of, with the chat in sight (each in a clan of its own).
TEST_F(ClanChat, TextsBehindAPageOfMessagesWithoutRowsAreStillRead) {
  for (const bool isOpenedAfresh : {true, false}) {
    const std::string clan = isOpenedAfresh ? "afresh" : "inSight";
    MoveTo(clan);
    Settle();
    const auto write = [&](int first, int last, int firstEvent) {
      realtime::Update messages;
      for (int number = first; number < last; ++number) {
        const bool isEvent = number >= firstEvent;
        messages[fmt::format("messages/{}/m{:04}", clan, number)] =
            Value::Of({{"userId", "tobi"},
                       {"name", "Tobi"},
                       {"createdAt", number},
                       {"content", isEvent ? std::string("ActivityMessage") : fmt::format("text {}", number)}});
      }
      service->Commit(messages);
      me.Client().Sync();
      Settle();
    };
    write(0, 60, 60);
    write(60, 60 + 1 + kChatPage, 61);
    if (isOpenedAfresh) {
      Await(stack->Pop());
      Await(stack->PushAsync("PlainChatPanel"));
      Settle();
    }
    std::vector<int> texts(61);
    std::iota(texts.begin(), texts.end(), 0);
    EXPECT_EQ(TextsUpToTheTop("text "), texts) << clan;
    EXPECT_THAT(TakeLog(LogLevel::Error), IsEmpty()) << clan;
  }
}

// A flood that goes past the newest page in one write while the chat is out of sight leaves a gap, and what lies in it
// arrived then too: it is unread, one's own texts and a request for lives alike, and a request to join only for the
// admin. The history before it was there already, even where a read of the gap goes on into it past rows of requests
// (each in a clan of its own).
TEST_F(ClanChat, WhatAFloodLeavesInAGapOutOfSightIsUnreadButTheHistoryBeforeItIsNot) {
  constexpr int kFlood = 120;
  constexpr int kInGap = 150;
  const struct {
    const char* clan;
    bool isOwn;
    Value::Map inGap;
    bool isAdmin;
    bool isHistoryOfRequests;
    int unread;
  } cases[] = {
      {"texts", false, {}, false, false, kFlood},
      {"own", true, {}, false, false, kFlood},
      {"lives", false, {{"content", ""}, {"lives", 4}}, false, false, kFlood},
      {"member", false, {{"content", "JOIN_CLAN_REQUEST"}, {"userId", "nora"}}, false, false, kFlood - 1},
      {"admin", false, {{"content", "JOIN_CLAN_REQUEST"}, {"userId", "nora"}}, true, false, kFlood},
      {"requests", false, {}, false, true, kFlood},
  };
  const UnreadMessages& unread = Shared<UnreadMessages>();
  const Ref<Object> chat = Find("Chat");
  for (const auto& [clan, isOwn, inGap, isAdmin, isHistoryOfRequests, count] : cases) {
    MoveTo(clan);
    if (isAdmin) Seed(fmt::format("clans/{}/adminId", clan), me.id);
    const auto write = [&, clan = clan](int first, int last, const std::function<void(int, Value::Map&)>& vary) {
      realtime::Update messages;
      for (int number = first; number < last; ++number) {
        Value::Map fields{{"userId", isOwn ? me.id : "tobi"}, {"createdAt", number}};
        fields["content"] = fmt::format("text {}", number);
        vary(number, fields);
        messages[fmt::format("messages/{}/m{:04}", clan, number)] = Value(fields);
      }
      service->Commit(messages);
      me.Client().Sync();
      Settle();
    };
    // Sixty messages of history, the newest page of them requests for lives in one case.
    write(0, 60, [&](int number, Value::Map& fields) {
      if (!isHistoryOfRequests || number < 60 - kChatPage) return;
      fields["content"] = "";
      fields["lives"] = 4;
    });
    chat->SetActive(false);
    write(100, 100 + kFlood, [&](int number, Value::Map& fields) {
      if (number != kInGap) return;
      for (const auto& [key, value] : inGap) fields[key] = value;
    });
    EXPECT_EQ(unread.Count().Get(), count) << clan;
    chat->SetActive(true);
    Settle();
  }
}

// The gaps of the clan's chat, followed as the views follow it: each message that a read hands over gets a row, and a
// read ends at a text that has one, but not at a request.
class ClanChatGaps : public ClanChat {
 protected:
  void Follow() {
    const Snapshot page = Await(GetValueAsync(NewestPage(Chat())));
    const ChatWindow::Difference difference = window.Follow(page);
    for (const Snapshot& message : difference.added) rows.insert(message.Key());
    for (const Snapshot& message : difference.reachedBack) rows.insert(message.Key());
    for (const std::string& key : difference.removed) rows.erase(key);
    gaps.OnNewestPage(page, difference, std::exchange(isFirst, false), hasRow);
  }
  // Texts, and requests from `firstRequest` on.
  void WriteMessages(int first, int last, int firstRequest = std::numeric_limits<int>::max()) {
    realtime::Update write;
    for (int number = first; number < last; ++number) {
      const bool isRequest = number >= firstRequest;
      Value::Map fields{{"userId", "tobi"}, {"createdAt", number}, {"content", ""}};
      if (isRequest) {
        fields["lives"] = 4;
      } else {
        fields["content"] = fmt::format("text {}", number);
      }
      write[fmt::format("messages/owls/m{:03}", number)] = Value(fields);
    }
    service->Commit(write);
    me.Client().Sync();
    Follow();
  }
  void RemoveMessages(int first, int last) {
    realtime::Update write;
    for (int number = first; number < last; ++number) write[fmt::format("messages/owls/m{:03}", number)] = nullptr;
    service->Commit(write);
    me.Client().Sync();
    Follow();
  }
  // Reads the gaps as the player does who scrolls up, those between the pages first, and counts the pages that bring
  // no message that had no row.
  int ReadAllAndCountIdleReads() {
    int idle = 0;
    for (int read = 0; read < 100; ++read) {
      const std::vector<std::string> between = gaps.Between();
      const std::optional<std::string> below = between.empty() ? gaps.Top() : between.front();
      if (!below) break;
      const auto page = Await(gaps.ReadAsync(Chat(), *below, {}));
      if (!page) break;
      const size_t made = rows.size();
      gaps.Take(*below, *page, show, hasRow);
      idle += rows.size() == made ? 1 : 0;
    }
    return idle;
  }

  // The player's client, once signed in.
  static DbRef Chat() { return DBCache::Messages().Child("owls"); }

  ChatWindow window{{}};
  ChatGaps gaps;
  std::set<std::string> rows;
  bool isFirst = true;
  const ChatGaps::HasRow hasRow = [this](const std::string& key) { return rows.contains(key); };
  const ChatGaps::Show show = [this](const Snapshot& message) {
    const bool isText = !message.Child("content").GetValue().AsString().empty();
    return rows.insert(message.Key()).second || !isText;
  };
};

// Two gaps that come to end at one place are read as one, and every message is read: the newest page reaches back past
// both, or a gap is read past a page of requests into the one above them.
TEST_F(ClanChatGaps, GapsThatMeetAreReadOnceAndWhole) {
  const struct {
    const char* name;
    std::function<void()> meet;
  } cases[] = {
      {"page reaches back past both",
       [&] {
         WriteMessages(0, 150);
         WriteMessages(150, 210);
         // The texts of both pages go.
         RemoveMessages(100, 150);
         RemoveMessages(160, 210);
       }},
      {"read past requests",
       [&] {
         WriteMessages(0, 80, 30);
         WriteMessages(80, 140);
       }},
  };
  for (const auto& [name, meet] : cases) {
    Seed("messages/owls", nullptr);
    window = ChatWindow(NewestPage(Chat()).GetQuery());
    gaps.Clear();
    rows.clear();
    isFirst = true;
    meet();
    EXPECT_EQ(ReadAllAndCountIdleReads(), 0) << name;
    const Value chat = Stored("messages/owls");
    for (const auto& [key, message] : chat.Children()) EXPECT_TRUE(rows.contains(key)) << name << " " << key;
  }
}

// Two members who help at once from one short of the last help both count the request up, and so does a number that
// the operator lowers: the request has had all its helps, and leaves every chat. It stays stored, even on its asker's
// device, so a number raised again brings it back with the helps that it still needs.
TEST_F(ClanChat, ARequestThatHasHadAllItsHelpsLeavesTheChat) {
  const auto counts = [&] {
    std::vector<std::string> shown;
    for (const Ref<Object>& row : Rows()) shown.push_back(row->Find("Ask/Footer/Bar/Label")->Get<Text>()->GetText());
    return shown;
  };
  Post("owls/a", {{"lives", 3}});
  Post("owls/b", {{"lives", 5}});
  Post("owls/c", {{"lives", 5}, {"userId", me.id}, {"name", "Me"}});
  Post("owls/d", {{"lives", 3}, {"userId", me.id}, {"name", "Me"}});
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_FALSE(Stored("messages/owls/c").IsNull());
  EXPECT_FALSE(Stored("messages/owls/b").IsNull());

  Seed("messages/owls/a/lives", 5);
  Wait(1.5);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(TextOf("Ask/Footer/Bar/Label"), "3/5");

  Seed("env/helpsPerRequest", 3);
  Wait(1.5);
  EXPECT_THAT(Rows(), IsEmpty());
  EXPECT_FALSE(Stored("messages/owls/d").IsNull());

  Seed("env/helpsPerRequest", 7);
  Wait(1.5);
  EXPECT_THAT(counts(), ElementsAre("5/7", "5/7", "5/7", "3/7"));

  // Without a number, no request counts as answered.
  Seed("env/helpsPerRequest", nullptr);
  Post("owls/e", {{"lives", 3}});
  EXPECT_EQ(Rows().size(), 5u);
}

TEST_F(ClanChat, AfterAChangeOfClanNothingOfTheOldOneActsOnTheList) {
  Post("owls/a", {{"lives", 4}});
  Post("cats/a", {{"content", "miaow"}});
  Tap("Footer/Help");
  Wait(0.8);
  MoveTo("cats");
  Post("owls/b", {{"content", "hoot"}});
  Wait(1.5);
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0]->LocalScale(), Vec3(1));
  EXPECT_EQ(TextOf("Words"), "miaow");
}

// The service counts the wait between two asks by its own clock, from the time that it stamped, so the button does too:
// a device whose clock is set forward is offered no ask that the service would refuse.
TEST_F(ClanChat, TheAskWaitsOutTheCooldownByTheNetworksClockAndNotTheDevices) {
  Seed("env/helpRequestCooldown", 4);
  Tap("AskForLives");
  Wait(0.5);
  ASSERT_FALSE(Find("AskForLives")->Get<Button>()->Interactable());
  Shared<VirtualClock>().SetNow(Time::Now() + std::chrono::hours(5));
  Wait(1.5);
  EXPECT_FALSE(Find("AskForLives")->Get<Button>()->Interactable()) << "by the device's clock";
  PassDays(4.0 / 24);
  Wait(1.5);
  EXPECT_TRUE(Find("AskForLives")->Get<Button>()->Interactable()) << "by the network's";
}

TEST_F(ClanChat, AnotherAccountGetsItsOwnClansChatWithoutTheOldCooldown) {
  Tap("AskForLives");
  Wait(0.5);
  EXPECT_FALSE(Find("AskForLives")->Get<Button>()->Interactable());
  SwitchAccount();
  EXPECT_THAT(Rows(), IsEmpty());

  MoveTo("cats");
  Post("owls/b", {{"content", "hoot"}});
  Post("cats/a", {{"content", "miaow"}});
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(TextOf("Words"), "miaow");
  EXPECT_TRUE(Find("AskForLives")->Get<Button>()->Interactable());
}

TEST_F(ClanChat, OnlyTheAdminSeesRequestsToJoinAndInvitesOnlyPlayersWithoutAClan) {
  Post("owls/a", {{"content", "JOIN_CLAN_REQUEST"}, {"userId", "nora"}});
  EXPECT_THAT(Rows(), IsEmpty());
  Seed("clans/owls/adminId", me.id);
  Tap("Accept");
  EXPECT_EQ(Stored("users/nora/JoinClanRequest"), "owls");

  for (const auto& [requester, button] : {std::pair{"ida", "Reject"}, {"tobi", "Accept"}}) {
    Post("owls/b", {{"content", "JOIN_CLAN_REQUEST"}, {"userId", requester}});
    Tap(button);
    EXPECT_TRUE(Stored("users/{}/JoinClanRequest", requester).IsNull());
    EXPECT_TRUE(Stored("messages/owls").IsNull());
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("has clanID"));
}

// The admin who accepts a player that has joined another clan meanwhile is told why no one comes; a player who is
// without a clan, or who has come into this one by now, needs no word.
TEST_F(ClanChat, AcceptingAPlayerWhoIsInAnotherClanSaysSo) {
  Seed("clans/owls/adminId", me.id);
  service->Set("users/ida/clanId", "cats");
  const struct {
    const char* requester;
    std::string toast;
  } cases[] = {{"nora", ""}, {"tobi", ""}, {"ida", Tr("chatJoinerHasClan", "Ida")}};
  for (const auto& [requester, toast] : cases) {
    Post("owls/a", {{"content", "JOIN_CLAN_REQUEST"}, {"userId", requester}, {"name", "Ida"}});
    Tap("Accept");
    EXPECT_EQ(Toast(), toast) << requester;
    EXPECT_TRUE(Stored("messages/owls").IsNull()) << requester;
    Wait(1.5);
  }
  TakeLog(LogLevel::Error);
}

TEST_F(ClanChat, AGiftThatAnotherDeviceHasClaimedRewardsNothing) {
  Post("owls/a", {{"content", "IAP_REWARD"}, {"iapItem", "coins"}});
  Post("owls/b", {{"content", "IAP_REWARD"}, {"iapItem", "gems"}});
  std::vector<std::string> rewards;
  for (const Ref<Object>& row : Rows()) {
    row->Get<MessageListItem>()->onRewardedClick.Subscribe(row.Get(),
                                                           [&](const std::string& item) { rewards.push_back(item); });
  }
  Seed("messages/owls/b/rewardIds/" + me.id, true);
  for (const char* button : {"Message[0]/Gift/Claim", "Message[1]/Gift/Claim"}) {
    Tap(button);
    Settle();
    EXPECT_FALSE(Find(button)->Get<Button>()->Interactable());
  }
  EXPECT_THAT(rewards, ElementsAre("coins"));
}

// The player's two devices claim one gift at once: this one from the copy of the gift that it read before, offline or
// on a stalled link, and the tablet online. The service takes one claim, the tablet's, and only that is rewarded; this
// one's row then says that the gift is taken, with neither a reward nor a toast.
TEST_F(ClanChat, AGiftThatTwoDevicesOfOnePlayerClaimAtOnceRewardsOnce) {
  const platform::Credential credential = platform::Credential::Social("me", "secret");
  Await(platform::LinkAsync(credential));
  const Player tablet{me.id, Connect("tablet")};
  Await(platform::SignInAsync(credential));
  ASSERT_EQ(User::Id(), me.id);
  As(me);
  // Followed, so that a stalled link answers the claim's reads from this device's copy.
  const auto follow = [](const std::string& path) {
    return OnValueChangedAsObservable(DBCache::Root().Child(path)).Subscribe([](const Snapshot&) {});
  };
  const Subscription clan = follow("clans/owls");
  for (const realtime::LinkFault fault : {realtime::LinkFault::Down, realtime::LinkFault::Stall}) {
    SCOPED_TRACE(fault == realtime::LinkFault::Down ? "offline" : "stalled");
    Seed("messages/owls", nullptr);
    Post("owls/a", {{"content", "IAP_REWARD"}, {"iapItem", "coins"}});
    int rewards = 0;
    const Subscription heard =
        Rows()[0]->Get<MessageListItem>()->onRewardedClick.Subscribe([&](const std::string&) { ++rewards; });
    const Subscription gift = follow("messages/owls/a");
    Settle();
    me.Client().SetLinkFault(fault);
    Tap("Gift/Claim");
    Settle();

    As(tablet);
    if (Await(User::ClaimIAPRewardAsync({"a", FieldMap()}))) ++rewards;
    As(me);
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(2);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Stored("messages/owls/a/rewardIds/{}", me.id), true);
    EXPECT_FALSE(Find("Gift/Claim")->Get<Button>()->Interactable());
    EXPECT_EQ(Toast(), "");
  }
}

// The help goes on after the overlay gives up on a stalled link; when it lands and ends the request, its row closes
// as the helper's does.
TEST_F(ClanChat, AHelpOnAStalledLinkIsHeardOfWhenItLands) {
  Seed("env/helpsPerRequest", 5);
  Post("owls/a", {{"lives", 4}});
  const Ref<MessageListItem> row = Rows()[0]->Get<MessageListItem>();
  int helped = 0;
  row->onHelped.Subscribe(row.Get(), [&] { ++helped; });
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("Footer/Help");
  Wait(root->NetworkTimeout() + 1);
  EXPECT_EQ(helped, 0);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(3);
  EXPECT_EQ(helped, 1);
  EXPECT_TRUE(Stored("messages/owls/a").IsNull());
  EXPECT_THAT(Rows(), IsEmpty());
  TakeLog(LogLevel::Error);
}

// Offline, the last help that a request needs shows on this device: its row closes as the helper's once the overlay
// gives up, and the help lands once when the link is back.
TEST_F(ClanChat, AHelpThatEndsARequestOfflineClosesItsRowWhenTheOverlayGivesUp) {
  Seed("env/helpsPerRequest", 5);
  Post("owls/a", {{"lives", 4}});
  const Ref<MessageListItem> row = Rows()[0]->Get<MessageListItem>();
  int helped = 0;
  row->onHelped.Subscribe(row.Get(), [&] { ++helped; });
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Tap("Footer/Help");
  Wait(root->NetworkTimeout() - 1);
  ASSERT_EQ(Rows().size(), 1u);
  Wait(4);
  EXPECT_THAT(Rows(), IsEmpty());
  EXPECT_EQ(helped, 0);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(3);
  EXPECT_EQ(helped, 1);
  EXPECT_TRUE(Stored("messages/owls/a").IsNull());
  EXPECT_EQ(Stored("lives/tobi/cnt"), 1);
  EXPECT_THAT(Rows(), IsEmpty());
  TakeLog(LogLevel::Error);
}

// The service refuses the last help that a request needs, in time: no row closes as the helper's, and the request
// still waits for that help, its button free to try again.
TEST_F(ClanChat, ALastHelpThatTheServiceRefusesLeavesItsRequestOpen) {
  Seed("env/helpsPerRequest", 5);
  Post("owls/a", {{"lives", 4}});
  int helped = 0;
  Rows()[0]->Get<MessageListItem>()->onHelped.Subscribe(Rows()[0].Get(), [&] { ++helped; });
  service->Set("members/owls/" + me.id, nullptr);
  Tap("Footer/Help");
  EXPECT_NE(Toast(), "");
  for (const float seconds : {0.8f, root->NetworkTimeout() + 2}) {
    Wait(seconds);
    ASSERT_EQ(Rows().size(), 1u) << seconds;
    EXPECT_EQ(Rows()[0]->LocalScale().x, 1) << seconds;
  }
  EXPECT_EQ(TextOf("Ask/Footer/Bar/Label"), "4/5");
  EXPECT_TRUE(Find("Footer/Help")->Get<Button>()->Interactable());
  EXPECT_EQ(helped, 0);
  EXPECT_FALSE(Stored("messages/owls/a").IsNull());
  EXPECT_TRUE(Stored("lives/tobi/cnt").IsNull());
  TakeLog(LogLevel::Error);
}

// The claim goes on after the overlay gives up on a stalled link, and what it claims is given when it lands.
TEST_F(ClanChat, AGiftClaimedOnAStalledLinkRewardsOnceWhenTheLinkIsBack) {
  Post("owls/a", {{"content", "IAP_REWARD"}, {"iapItem", "coins"}});
  std::vector<std::string> rewards;
  Rows()[0]->Get<MessageListItem>()->onRewardedClick.Subscribe(
      Rows()[0].Get(), [&](const std::string& item) { rewards.push_back(item); });
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("Gift/Claim");
  Wait(root->NetworkTimeout() + 1);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(1);
  EXPECT_THAT(rewards, ElementsAre("coins"));
  EXPECT_FALSE(Stored("messages/owls/a/rewardIds/{}", me.id).IsNull());
  EXPECT_FALSE(Find("Gift/Claim")->Get<Button>()->Interactable());
  TakeLog(LogLevel::Error);
}

// A claim made offline is noted only once the link is back, when it is given: a kill before then leaves the gift to
// claim, rather than noted as claimed with nothing given for it.
TEST_F(ClanChat, AGiftClaimedOfflineIsStillThereToClaimAfterAKill) {
  Post("owls/a", {{"content", "IAP_REWARD"}, {"iapItem", "coins"}});
  Await(platform::GetValueAsync(me.Client().Reference("messages/owls/a")));
  me.Client().GoOffline();
  Tap("Gift/Claim");
  Wait(root->NetworkTimeout() + 1);
  Kill();
  Await(stack->PushAsync("PlainChatPanel"));
  Settle();
  EXPECT_TRUE(Stored("messages/owls/a/rewardIds/{}", me.id).IsNull());

  std::vector<std::string> rewards;
  Rows()[0]->Get<MessageListItem>()->onRewardedClick.Subscribe(
      Rows()[0].Get(), [&](const std::string& item) { rewards.push_back(item); });
  Tap("Gift/Claim");
  Settle();
  EXPECT_THAT(rewards, ElementsAre("coins"));
  EXPECT_EQ(Stored("messages/owls/a/rewardIds/{}", me.id), true);
  TakeLog(LogLevel::Error);
}

TEST_F(ClanChat, TheAskAndHelpButtonsAnnounceOnlyTheirChanges) {
  std::vector<std::string> heard;
  const auto record = [&](const char* button) {
    return [&heard, button](bool on) { heard.push_back(fmt::format("{} {}", button, on)); };
  };
  Post("owls/a", {{"lives", 1}});
  const auto help = Rows()[0]->Get<MessageListItem>()->onHelpBtnInteractableChanged.Subscribe(record("help"));
  const auto ask = Find("Chat")->Get<ChatView>()->onAskBtnInteractableChanged.Subscribe(record("ask"));
  Tap("Footer/Help");
  Wait(1);
  Tap("AskForLives");
  Wait(1);
  EXPECT_THAT(heard, ElementsAre("help false", "ask false"));
}

class RacePart : public ActivityMessageListItem {
  std::string GetMessageKey() const override { return "race"; }
};
ZEMBREL_COMPONENT(RacePart);

TEST_F(ChatTest, AnEventMessageShowsThePartOfItsKeyOrElseNone) {
  const Ref<Object> row = Build(R"(<ClanMessageLayout>
    <MessageListItem style="clanMessageFields" activityMessageListItems="Race"/><RacePart name="Race"/>
  </ClanMessageLayout>)",
                                stack->GetObject());
  for (const std::string key : {"race", "other"}) {
    const FieldMap fields({{"content", Message::kActivity}, {"key", key}});
    row->Get<MessageListItem>()->RefreshWith(Message(key, fields));
    EXPECT_EQ(row->Find("Race")->IsActive(), key == "race");
    EXPECT_FALSE(row->Find("Bubble")->IsActive());
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("ActivityMessageListItem: other")));
}

TEST_F(ClanChat, NothingIsSentFromACancelledKeyboardOrOfBlanksAloneNorAskedWithAFullBank) {
  Write("never mind", "escape");
  for (const char* blank : {"", "   ", "\u3000 \u00a0"}) {
    Write(blank);
    EXPECT_FALSE(IsVisible("PromptToast")) << blank;
  }
  Seed("lives/" + me.id + "/cnt", 10);
  Tap("AskForLives");
  EXPECT_EQ(Toast(), Tr("chatBankFull"));
  EXPECT_TRUE(Stored("messages/owls").IsNull());
}

// The box that stands in for the phone's keyboard follows the language: read from the right, the text keeps to the
// right and sending comes first, at the left, as on every dialog of the game.
TEST_F(ClanChat, TheKeyboardBoxTurnsRoundInALanguageReadFromTheRight) {
  const auto middle = [&](const std::string& path) { return ScreenRect(*Find(path)).Center().x; };
  for (const char* language : {"EN", "AR"}) {
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    const bool fromTheRight = std::string_view(language) == "AR";
    Tap("Write");
    Settle();
    EXPECT_EQ(middle("KeyboardBox/Card/Send") < middle("KeyboardBox/Card/Cancel"), fromTheRight) << language;
    for (const char* label : {"KeyboardBox/Card/Field/Text", "KeyboardBox/Card/Field/Hint"}) {
      EXPECT_EQ(Find(label)->Get<Text>()->Align(), fromTheRight ? TextAlign::TopRight : TextAlign::TopLeft) << label;
    }
    PressKey("escape");
    Settle();
  }
}

TEST_F(ClanChat, TheAskButtonsWordsAreHardlySmallerThanTheWriteButtons) {
  ExpectTheAskLabelAsLargeAsTheWriteLabel("AskForLives");
}

// Offline a text is never answered, but it is queued and shown. The keyboard opens again after the toast, and each
// text lands once when the link is back.
TEST_F(ClanChat, OfflineTheKeyboardOpensAgainAfterTheToastAndEachTextLandsOnce) {
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Write("one");
  Wait(root->NetworkTimeout() + 600);
  Write("two");
  Wait(root->NetworkTimeout() + 1);
  EXPECT_EQ(Rows().size(), 2u);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(3);
  const Value chat = Stored("messages/owls");
  std::vector<std::string> stored;
  for (const auto& [key, text] : chat.Children()) stored.push_back(text["content"].AsString());
  EXPECT_THAT(stored, testing::UnorderedElementsAre("one", "two"));
  EXPECT_EQ(Rows().size(), 2u);
  TakeLog(LogLevel::Error);
}

TEST_F(ClanChat, ATextWithAMarkerInItIsRefusedInSoManyWords) {
  for (const char* text : {"JOIN_CLAN_REQUEST", "IAP_REWARD", "what is an ActivityMessage?"}) {
    Write(text);
    EXPECT_EQ(Toast(), Tr("chatReservedText")) << text;
    Wait(2);
  }
  EXPECT_TRUE(Stored("messages/owls").IsNull());
}

// The service holds a text to the keyboard's length, and both count characters beyond the first plane as two.
TEST_F(ClanChat, TheLongestTextThatTheKeyboardLetsThroughIsSentAndShown) {
  std::string emoji;
  for (int i = 0; i < 50; ++i) emoji += "😀";
  Write(std::string(150, 'x') + emoji);
  const std::string kept = std::string(150, 'x') + emoji.substr(0, emoji.size() / 2);
  ASSERT_EQ(Stored("messages/owls").Children().size(), 1u);
  EXPECT_EQ(Stored("messages/owls").Children().begin()->second["content"], kept);
  EXPECT_THAT(WordsOf(Rows().back()), HasSubstr(kept));
}

TEST_F(ChatTest, UsingABankedLifeTakesOnlyThatOneHoweverOftenItIsTapped) {
  const std::string bank = OpenBankWithOneRow(1);
  const float oneRow = Find("LivesBankPanel/Window")->Size().y;
  EXPECT_LT(oneRow, 600) << "the card fits its one row";
  Seed(bank + "/items/b/name", "Nora");
  Seed(bank + "/cnt", 2);
  EXPECT_EQ(TextOf("Window/Count"), Tr("livesBankCount", "2/10"));

  const Ref<Button> use = Find("Use")->Get<Button>();
  use->Click();
  use->Click();
  Wait(0.2);
  EXPECT_EQ(Stored("users/{}/lives", me.id), 2);
  EXPECT_EQ(Stored("{}", bank), Value::Of({{"cnt", 1}, {"items", Value::Of({{"b", Value::Of({{"name", "Nora"}})}})}}));
  EXPECT_FALSE(IsVisible("Use"));
}

// One life short of the cap, two rows tapped at once: the second use finds the lives full and takes nothing.
TEST_F(ChatTest, BankedLivesTappedAtOnceStopAtTheCap) {
  const std::string bank = OpenBankWithOneRow(2);
  Seed(bank + "/items/b/name", "Nora");
  Seed("users/" + me.id + "/lives", 4);
  Await(stack->Pop());
  Await(stack->PushAsync("LivesBankPanel"));
  Settle();
  std::vector<Ref<Button>> uses;
  for (const Ref<Button>& button : Find("LivesBankPanel")->GetAllInChildren<Button>()) {
    if (button->GetObject().Name() == "Use") uses.push_back(button);
  }
  ASSERT_EQ(uses.size(), 2u);
  for (const Ref<Button>& use : uses) use->Click();
  EXPECT_EQ(Toast(), Tr("livesFull"));
  EXPECT_EQ(Stored("users/{}/lives", me.id), 5);
  EXPECT_EQ(Stored("{}/cnt", bank), 1);
  EXPECT_EQ(Find("LivesBankPanel")->GetAllInChildren<LivesBankListItem>().size(), 1u);
}

// A row whose life another device of the account has taken (the count is 0, the row stayed).
TEST_F(ChatTest, UsingABankedRowThatNoLifeCoversSaysSoAndRemovesIt) {
  const std::string bank = OpenBankWithOneRow(0);
  Find("Use")->Get<Button>()->Click();
  Wait(0.2);
  EXPECT_EQ(Toast(), Tr("accountError"));
  EXPECT_EQ(Stored("users/{}/lives", me.id), 1);
  EXPECT_EQ(Stored("{}", bank), Value::Of({{"cnt", 0}}));
  EXPECT_FALSE(IsVisible("Use"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("No life is left")));
}

class FriendChat : public ChatTest {
 protected:
  struct Cards : IHandleCard, IReceiveCard {
    Task<int> SearchCard(int, int, std::string) override { return FromResult(copies); }
    void AddCard(int, int, int count) override { copies += count; }
    void DeleteCard(int, int, int count) override { copies -= count; }
    void ReceiveCard(const std::string& cardKey, const std::string& giverId) override {
      received.push_back(cardKey);
      givers.push_back(giverId);
    }

    int copies = 1;
    std::vector<std::string> received;
    std::vector<std::string> givers;
  };

  void SetUp() override {
    ChatTest::SetUp();
    root->SetHandleCard(cards);
    root->SetReceiveCardHandle(cards);
    const Value entry = Value::Of({{"chatKey", "chat"}, {"isStillFriend", true}, {"isRequest", false}});
    service->Set("friends/friendsList/tobi/" + me.id, entry);
    service->Set("friends/friendsList/" + me.id + "/tobi", entry);
    Await(stack->PushAsync<FriendUserInfo>("FriendsChatView", FriendUserInfo("tobi", {})));
    Wait(0.2);
  }

  void Post(const std::string& key, const std::string& type, const std::string& content = "", bool own = false) {
    const std::string sender = own ? me.id : "tobi";
    if (type == "CardRequest") service->Set(fmt::format("card/cardRequestList/{}/{}/chat", sender, content), key);
    Seed("friends/friendsChat/chat/" + key, Value::Of({{"friendMessageType", type},
                                                       {"content", content},
                                                       {"sendId", sender},
                                                       {"receiveId", own ? "tobi" : me.id}}));
  }

  // A friend's flood in writes of a hundred texts, each of which the newest page goes past.
  static constexpr int kPerWrite = 100;
  static constexpr int kFlood = 4 * kPerWrite;
  void FloodInWrites() {
    for (int first = 0; first < kFlood; first += kPerWrite) WriteTexts(first, first + kPerWrite);
  }
  // The friend's texts "text N" for N in [first, last), each at time N, in one write; from `unknownFrom` on they are
  // of a kind the chat does not show.
  void WriteTexts(int first, int last, int unknownFrom = std::numeric_limits<int>::max()) {
    realtime::Update write;
    for (int number = first; number < last; ++number) {
      write[fmt::format("friends/friendsChat/chat/m{:04}", number)] =
          Value::Of({{"friendMessageType", number >= unknownFrom ? "Poke" : "Message"},
                     {"content", fmt::format("text {}", number)},
                     {"sendId", "tobi"},
                     {"receiveId", me.id},
                     {"createdAt", number}});
    }
    service->Commit(write);
    me.Client().Sync();
    Settle();
  }

  const std::shared_ptr<Cards> cards = std::make_shared<Cards>();
};

// The buttons below a friend's chat read in the order of the clan's: in Arabic the request for a life stands at the
// right, where reading starts, each with its icon before its label, and they turn back with the language.
TEST_F(FriendChat, InArabicTheButtonsBelowChangeSidesAndTurnBack) {
  const auto middle = [this](const std::string& path) { return ScreenRect(*Find(path)).Center().x; };
  for (const bool fromTheRight : {true, false}) {
    services::Localization::Instance().SetLanguage(fromTheRight ? "AR" : "EN");
    Wait(0.2);
    SCOPED_TRACE(fromTheRight ? "AR" : "EN");
    EXPECT_EQ(middle("AskForLife") > middle("Write"), fromTheRight);
    EXPECT_EQ(middle("AskForLife") > kScreenWidth / 2, fromTheRight);
    EXPECT_EQ(middle("AskForLife/Icon") > middle("AskForLife/Label"), fromTheRight);
    EXPECT_EQ(middle("Write/Icon") > middle("Write/Label"), fromTheRight);
  }
}

TEST_F(FriendChat, InArabicThePlayersTextsAreAtTheLeftAndTheFriendsAtTheRight) {
  int count = 0;
  ExpectTextsAtTheirSendersSides(
      [&](const std::string& text, bool own) { Post(fmt::format("t{}", ++count), "Message", text, own); }, "Sent/",
      "Received/", true);
}

TEST_F(FriendChat, ARequestGetsOneLifeAndItsRowServesTheNextRequestAfresh) {
  for (const int lives : {1, 2}) {
    Post("a", "LifeRequest");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0]->LocalScale(), Vec3(1));
    EXPECT_EQ(Rows()[0]->Size().y, 334);
    EXPECT_EQ(TextOf("Received/Life"), Tr("teamChatAskForTitle", "Tobi") + " 0 / 1 Send");
    const Ref<Button> send = Find("SendLife")->Get<Button>();
    send->Click();
    send->Click();
    EXPECT_EQ(Stored("lives/tobi/cnt"), lives);
    Wait(2.3);
    EXPECT_THAT(Rows(), IsEmpty());
  }
}

// Offline, the life shows on this device: its request's row closes once the time limit is up, and the life lands once
// when the link is back.
TEST_F(FriendChat, ALifeSentOfflineClosesItsRequestWhenTheTimeLimitIsUp) {
  Post("a", "LifeRequest");
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Tap("SendLife");
  Wait(root->NetworkTimeout() - 1);
  ASSERT_EQ(Rows().size(), 1u);
  Wait(4);
  EXPECT_THAT(Rows(), IsEmpty());
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(3);
  EXPECT_EQ(Stored("lives/tobi/cnt"), 1);
  EXPECT_TRUE(Stored("friends/friendsChat/chat/a").IsNull());
  EXPECT_THAT(Rows(), IsEmpty());
  TakeLog(LogLevel::Error);
}

TEST_F(FriendChat, ALifeThatTheServiceRefusesLeavesItsRequestOpen) {
  Post("a", "LifeRequest");
  Seed("friends/friendsList/tobi/" + me.id, nullptr);
  Tap("SendLife");
  EXPECT_EQ(Toast(), Tr("accountError"));
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_THAT(TextOf("Received/Life"), HasSubstr("0 / 1"));
  EXPECT_TRUE(Find("SendLife")->Get<Button>()->Interactable());
  EXPECT_FALSE(Stored("friends/friendsChat/chat/a").IsNull());
  TakeLog(LogLevel::Error);
}

TEST_F(FriendChat, WhatArrivesWhileTheChatIsOpenIsNotLeftUnread) {
  const std::string unread = "friends/friendsList/" + me.id + "/tobi/newMessageCount";
  Seed(unread, 1);
  EXPECT_EQ(Stored("{}", unread), 0);
  Tap("Back");
  Seed(unread, 1);
  EXPECT_EQ(Stored("{}", unread), 1);
}

TEST_F(FriendChat, AChatThatCannotBeReadIsNotCalledEmpty) {
  EXPECT_TRUE(IsVisible("Body/Empty"));
  Tap("Back");
  Wait(0.5);
  Post("a", "Message", "hello");
  ExpectAMessageUntilTheServerAnswers(
      "Body/Loading", [&] { Await(stack->PushAsync<FriendUserInfo>("FriendsChatView", FriendUserInfo("tobi", {}))); });
  EXPECT_FALSE(IsVisible("Body/Empty"));
  EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(FriendChat, ALongHistoryComesByPagesAsThePlayerScrollsUpToTheRowsItKeeps) {
  ExpectAHistoryToComeByPages("friends/friendsChat/chat",
                              {{"friendMessageType", "Message"}, {"sendId", "tobi"}, {"receiveId", me.id}});
}

TEST_F(FriendChat, ALongChatKeepsItsNewestTextsAndEveryRequest) {
  Post("a", "LifeRequest");
  ExpectALongChatToDropItsOldestTexts("friends/friendsChat/chat",
                                      {{"friendMessageType", "Message"}, {"sendId", "tobi"}, {"receiveId", me.id}});
}

// A friend floods the chat in writes of a hundred texts, each of which the newest page goes past; scrolling up, the
// player reads every text back from the newest, in order and with none missing, as far as the rows go.
TEST_F(FriendChat, ScrollingUpAFloodedChatReadsEveryTextThatItsNewestPageWentPast) {
  FloodInWrites();
  ASSERT_EQ(Rows().size(), RecentTexts::kMost);
  EXPECT_EQ(TextsUpToTheTop("text "), NewestTexts(kFlood - 1));
}

// Messages of a kind the chat does not show fill its newest page and leave it without rows: the texts before them are
// still read, in sight when a text comes in one write with them, and when the chat opens afresh.
TEST_F(FriendChat, TextsBehindAPageOfMessagesOfNoKnownKindAreStillRead) {
  WriteTexts(0, 60);
  WriteTexts(60, 60 + 1 + kChatPage, 61);
  std::vector<int> texts(61);
  std::iota(texts.begin(), texts.end(), 0);
  EXPECT_EQ(TextsUpToTheTop("text "), texts);

  Await(stack->Pop());
  Await(stack->PushAsync<FriendUserInfo>("FriendsChatView", FriendUserInfo("tobi", {})));
  Settle();
  EXPECT_EQ(TextsUpToTheTop("text "), texts);
}

// Scrolled up while the link is down, the gaps cannot be read; once it is back, scrolling up again reads them all.
TEST_F(FriendChat, AFloodedChatScrolledUpOfflineReadsItsGapsOnceTheLinkIsBack) {
  FloodInWrites();
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Settle();
  EXPECT_NE(TextsUpToTheTop("text "), NewestTexts(kFlood - 1)) << "nothing to read them from";
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Find("Messages")->Get<ScrollView>()->SetVerticalNormalizedPosition(0);
  Settle();
  EXPECT_EQ(TextsUpToTheTop("text "), NewestTexts(kFlood - 1));
}

// Messages of the newest page go after a flood has gone past it, so the page reaches back into the gap above it: a
// text of the page, the row below the gap, that row while the request below it is still closing, or in one write every
// row below the gap, which leaves it no row to move to (each in a chat of its own). Scrolling up still reads every text
// that is left, in order.
TEST_F(FriendChat, AGapStaysReadableWhenTheNewestPageReachesBackIntoIt) {
  constexpr int kBelowGap = kPerWrite + kPerWrite / 2;
  constexpr int kRequest = kBelowGap + 1;
  std::vector<int> belowGap(2 * kPerWrite - kBelowGap);
  std::iota(belowGap.begin(), belowGap.end(), kBelowGap);
  // The messages that go, each list of them in a write of its own.
  const struct {
    const char* chatKey;
    std::vector<std::vector<int>> writes;
  } cases[] = {
      {"text", {{kBelowGap + 30}}},
      {"below", {{kBelowGap}}},
      {"closing", {{kRequest}, {kBelowGap}}},
      {"all", {belowGap}},
  };
  for (const auto& [chatKey, writes] : cases) {
    const std::string chat = fmt::format("friends/friendsChat/{}", chatKey);
    const Value entry = Value::Of({{"chatKey", chatKey}, {"isStillFriend", true}, {"isRequest", false}});
    service->Set(fmt::format("friends/friendsList/tobi/{}", me.id), entry);
    service->Set(fmt::format("friends/friendsList/{}/tobi", me.id), entry);
    Await(stack->PushAsync<FriendUserInfo>("FriendsChatView", FriendUserInfo("tobi", {})));
    Wait(0.2);
    // The second write goes past the whole newest page, and leaves a gap above its oldest text.
    for (int first = 0; first < 2 * kPerWrite; first += kPerWrite) {
      realtime::Update write;
      for (int number = first; number < first + kPerWrite; ++number) {
        const bool isRequest = number == kRequest;
        write[fmt::format("{}/m{:04}", chat, number)] =
            Value::Of({{"friendMessageType", isRequest ? "LifeRequest" : "Message"},
                       {"content", isRequest ? "" : fmt::format("text {}", number)},
                       {"sendId", "tobi"},
                       {"receiveId", me.id},
                       {"createdAt", number}});
      }
      service->Commit(write);
      me.Client().Sync();
      Settle();
    }
    std::set<int> removed;
    for (const std::vector<int>& numbers : writes) {
      realtime::Update write;
      for (const int number : numbers) write[fmt::format("{}/m{:04}", chat, number)] = nullptr;
      service->Commit(write);
      me.Client().Sync();
      Settle();
      removed.insert(numbers.begin(), numbers.end());
    }
    Wait(3);

    std::vector<int> texts(2 * kPerWrite);
    std::iota(texts.begin(), texts.end(), 0);
    std::erase_if(texts, [&](int number) { return number == kRequest || removed.contains(number); });
    EXPECT_EQ(TextsUpToTheTop("text "), texts) << chatKey;
    Await(stack->Pop());
  }
}

TEST_F(FriendChat, WhatTheNewestPageReachesBackForIsNotScrolledTo) {
  ExpectRowsThatThePageReachesBackForToLeaveTheRowsInView(
      "friends/friendsChat/chat", {{"friendMessageType", "Message"}, {"sendId", "tobi"}, {"receiveId", me.id}});
}

TEST_F(FriendChat, AMessageInAThirdPlayersNameIsNotShown) {
  Seed("friends/friendsChat/chat/a",
       Value::Of({{"friendMessageType", "LifeRequest"}, {"sendId", "nora"}, {"receiveId", me.id}}));
  EXPECT_THAT(Rows(), IsEmpty());
}

TEST_F(FriendChat, OnlyASpareCardIsSentAndEveryAnsweredRequestLeaves) {
  Post("a", "CardRequest", "3-12");
  Tap("SendCard");
  EXPECT_EQ(Toast(), Tr("chatCardMissing"));
  cards->copies = 2;
  Tap("SendCard");
  EXPECT_EQ(Stored("card/cardCollectedList/tobi/{}", me.id), "3-12");
  EXPECT_EQ(cards->copies, 1);
  // Until the friend has collected that card, a second would take its place.
  Post("d", "CardRequest", "3-15");
  cards->copies = 2;
  Tap("SendCard");
  EXPECT_EQ(Toast(), "This friend has not collected your last card yet");
  EXPECT_EQ(cards->copies, 2);
  EXPECT_EQ(Stored("card/cardCollectedList/tobi/{}", me.id), "3-12");
  service->Set(fmt::format("card/cardCollectedList/tobi/{}", me.id), nullptr);
  Tap("SendCard");
  EXPECT_EQ(Stored("card/cardCollectedList/tobi/{}", me.id), "3-15");
  EXPECT_EQ(cards->copies, 1);

  Post("b", "CardRequest", "3-13");
  Tap("Refuse");
  EXPECT_TRUE(Stored("card/cardRequestList").IsNull());
  Post("c", "CardRequest", "3-14");
  Seed("friends/friendsChat/chat/c", nullptr);
  EXPECT_THAT(Rows(), IsEmpty());
}

// The card is sent from a copy of the request that another friend has answered meanwhile, here while the link is down.
// The service gives the friend nothing from this player, so the card comes back.
TEST_F(FriendChat, ACardForARequestThatAnotherFriendAnsweredFirstComesBack) {
  Post("a", "CardRequest", "3-12");
  cards->copies = 2;
  const realtime::Listener request = me.Client().Reference("card/cardRequestList/tobi/3-12").OnValue([](auto&) {});
  const realtime::Listener slot = me.Client().Reference("card/cardCollectedList/tobi/" + me.id).OnValue([](auto&) {});
  Settle();
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Tap("SendCard");
  Wait(0.5);
  EXPECT_EQ(cards->copies, 1);
  service->Set("card/cardRequestList/tobi", nullptr);
  service->Set("card/cardCollectedList/tobi/nora", "3-12");
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(1);
  EXPECT_EQ(cards->copies, 2);
  EXPECT_TRUE(Stored("card/cardCollectedList/tobi/{}", me.id).IsNull());
}

TEST_F(FriendChat, ARequestedCardIsHandedOverOnceEvenIfTheChatIsClosedMeanwhile) {
  Post("a", "CardRequest", "3-12", true);
  Post("b", "CardRequest", "3-13", true);
  Seed("friends/friendsChat/chat", nullptr);
  Seed("card/cardCollectedList/" + me.id + "/tobi", "3-12");
  Tap("Back");
  Wait(1.5);
  EXPECT_THAT(cards->received, ElementsAre("3-12"));
  EXPECT_TRUE(Stored("card/cardCollectedList").IsNull());
}

// A request made in several chats may be answered in another than this one; a friend's own card is taken first.
TEST_F(FriendChat, ARequestedCardIsCreditedToTheFriendWhoSentIt) {
  Post("a", "CardRequest", "3-12", true);
  Seed("card/cardCollectedList/" + me.id + "/nora", "3-12");
  Seed("friends/friendsChat/chat/a", nullptr);
  Wait(1.5);
  EXPECT_THAT(cards->givers, ElementsAre("nora"));

  Post("b", "CardRequest", "3-12", true);
  Seed("card/cardCollectedList/" + me.id + "/ana", "3-12");
  Seed("card/cardCollectedList/" + me.id + "/tobi", "3-12");
  Seed("friends/friendsChat/chat/b", nullptr);
  Wait(1.5);
  EXPECT_THAT(cards->received, ElementsAre("3-12", "3-12"));
  EXPECT_THAT(cards->givers, ElementsAre("nora", "tobi"));
  EXPECT_EQ(Stored("card/cardCollectedList/{}", me.id), Value::Of({{"ana", "3-12"}}));
}

TEST_F(FriendChat, ACardGivenWhileTheChatWasClosedIsHandedOverWhenItOpens) {
  Post("a", "CardRequest", "3-12", true);
  Tap("Back");
  Wait(0.5);
  Seed("friends/friendsChat/chat/a", nullptr);
  Seed("card/cardRequestList/" + me.id, nullptr);
  Seed("card/cardCollectedList/" + me.id + "/tobi", "3-12");
  Await(stack->PushAsync<FriendUserInfo>("FriendsChatView", FriendUserInfo("tobi", {})));
  Wait(1.5);
  EXPECT_THAT(cards->received, ElementsAre("3-12"));
  EXPECT_TRUE(Stored("card/cardCollectedList").IsNull());

  // Collections that overlap, from a chat opened twice at once and from its request leaving, hand the card over once.
  Post("b", "CardRequest", "4-5", true);
  Tap("Back");
  Wait(0.5);
  Seed("card/cardCollectedList/" + me.id + "/tobi", "4-5");
  Seed("friends/friendsChat/chat/b", nullptr);
  Await(stack->PushAsync<FriendUserInfo>("FriendsChatView", FriendUserInfo("tobi", {})));
  Await(stack->Pop());
  Await(stack->PushAsync<FriendUserInfo>("FriendsChatView", FriendUserInfo("tobi", {})));
  Wait(1.5);
  EXPECT_THAT(cards->received, ElementsAre("3-12", "4-5"));
  EXPECT_TRUE(Stored("card/cardCollectedList").IsNull());
}

// A friend may end the friendship while the chat is open, and the service then takes nothing from it.
TEST_F(FriendChat, AFriendWhoHasGoneIsSaidToBeGoneForATextOrALifeAndNothingIsSpent) {
  service->Set("friends/friendsList/" + me.id + "/tobi/isStillFriend", false);
  Seed("users/" + me.id + "/friendLifeDonationRequestsCount", 1);
  Write("hello");
  EXPECT_EQ(Toast(), Tr("cardNotFriends"));
  Wait(2);
  Tap("AskForLife");
  EXPECT_EQ(Toast(), Tr("cardNotFriends"));
  EXPECT_TRUE(Stored("friends/friendsChat/chat").IsNull());
  EXPECT_EQ(Stored("users/{}/friendLifeDonationRequestsCount", me.id), 1);
}

// On a slow link the ask for a life waits for the friendship to be read, past the prompt's time limit. The player is
// told that it failed and asks again: neither of those requests goes when the link comes back, and none is paid for,
// while one asked for in time goes and takes one.
TEST_F(FriendChat, ALifeRequestSaidToHaveFailedNeitherGoesNorTakesFromTheAllowanceLater) {
  const std::string allowance = "users/" + me.id + "/friendLifeDonationRequestsCount";
  // What the game keeps on the device, as it does for the player's record, the limits and the lives waiting.
  const Subscription record = OnValueChangedAsObservable(ChildByKey(DBCache::Users(), me.id)).Subscribe([](auto&&) {});
  const Subscription bank = OnValueChangedAsObservable(User::LivesBankCnt()).Subscribe([](auto&&) {});
  const Subscription capacity = OnValueChangedAsObservable(DBCache::LifeBankCapacity()).Subscribe([](auto&&) {});
  Seed(allowance, 2);
  Wait(0.5);
  for (int ask = 0; ask < 2; ++ask) {
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    Tap("AskForLife");
    Wait(root->NetworkTimeout() + 0.5);
    EXPECT_EQ(Toast(), Tr("accountError")) << "ask " << ask;
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(3);
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("timed out"), HasSubstr("timed out")));
  EXPECT_TRUE(Stored("friends/friendsChat/chat").IsNull());
  EXPECT_EQ(Stored("{}", allowance), 2);

  Tap("AskForLife");
  Wait(1);
  EXPECT_EQ(Stored("friends/friendsChat/chat").Children().size(), 1);
  EXPECT_EQ(Stored("{}", allowance), 1);
}

// The day's last request may be spent on another device while the bank is checked; the friendship still stands.
TEST_F(FriendChat, ALifeRefusedForWantOfRequestsIsNotSaidToEndTheFriendship) {
  const std::string allowance = "users/" + me.id + "/friendLifeDonationRequestsCount";
  Seed(allowance, 1);
  TryTap("AskForLife");
  service->Set(allowance, 0);
  me.Client().Sync();
  EXPECT_EQ(Toast(), "");
  EXPECT_TRUE(Stored("friends/friendsChat/chat").IsNull());
  EXPECT_EQ(Stored("{}", allowance), 0);
}

TEST_F(FriendChat, TheSpentAllowanceCountsDownToMidnightAndReturnsOnlyByTheNetworksClock) {
  Await(PlayerDBCache::InitCache());
  Await(User::RenameAsync("Mina"));
  Seed("users/" + me.id + "/friendLifeDonationRequestsCount", 1);
  Tap("AskForLife");
  Wait(0.2);
  EXPECT_EQ(TextOf("Life/Caption"), Tr("teamChatAskForTitle", "Mina"));
  EXPECT_THAT(TextOf("Spent"), testing::StartsWith("14:59:"));
  const auto tapped = Find("Ask")->Get<FriendAskButton>()->OnInActiveBtnClick().Next();
  Tap("Spent");
  Await(tapped);
  // A device whose clock is set forward is not shown a refill that the network's clock does not bring.
  Shared<VirtualClock>().SetNow(Time::Now() + std::chrono::hours(16));
  Settle();
  EXPECT_THAT(TextOf("Spent"), testing::StartsWith("14:59:")) << "by the device's clock";
  PassDays(14.0 / 24);
  Settle();
  EXPECT_THAT(TextOf("Spent"), testing::StartsWith("00:59:")) << "by the network's";

  PassDays(1);
  Wait(0.2);
  EXPECT_TRUE(IsVisible("AskForLife"));
  EXPECT_EQ(Stored("users/{}/friendLifeDonationRequestsCount", me.id), 3);
}

// A clan mate's name that opens a run of the other direction turns round no more than itself.
TEST_F(ClanChat, ANameThatOverridesTheDirectionLeavesTheCaptionsWordsInTheirOrder) {
  Seed("clans/owls/adminId", me.id);
  Post("owls/a", {{"name", "\u202ETobi"}, {"lives", 1}});
  Post("owls/b", {{"name", "\u202ETobi"}, {"userId", "stranger"}, {"content", "JOIN_CLAN_REQUEST"}});
  Wait(1);
  EXPECT_EQ(TextOf("Ask/Caption"), "Tobi asks for lives!");
  EXPECT_EQ(TextOf("JoinRequest/Caption"), "Tobi wants to join the clan");
}

// The service stamps a message, so its age goes by the network's clock: a device whose clock runs ahead does not call a
// text that has just come hours old.
TEST_F(FriendChat, AMessagesAgeGoesByTheNetworksClockAndNotTheDevices) {
  Seed("friends/friendsChat/chat/m", Value::Of({{"friendMessageType", "Message"},
                                                {"content", "hi"},
                                                {"sendId", "tobi"},
                                                {"receiveId", me.id},
                                                {"createdAt", Value::ServerTime()}}));
  Wait(1);
  ASSERT_EQ(Rows().size(), 1u);
  Shared<VirtualClock>().SetNow(Time::Now() + std::chrono::hours(5));
  Wait(11);
  const std::string age = Rows()[0]->GetInChildren<SentTimeLabel>()->Get<Text>()->GetText();
  const auto secondsAgo = [](int seconds) {
    return Tr("chatSentAgo", ToReadableString(TimeSpan::FromSeconds(seconds)));
  };
  std::vector<std::string> fresh;
  for (int seconds = 1; seconds <= 15; ++seconds) fresh.push_back(secondsAgo(seconds));
  EXPECT_THAT(fresh, testing::Contains(age));
}

TEST_F(FriendChat, TheAskButtonsWordsAreHardlySmallerThanTheWriteButtons) {
  ExpectTheAskLabelAsLargeAsTheWriteLabel("AskForLife");
}

}  // namespace
}  // namespace zembrel::social
