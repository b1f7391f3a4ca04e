// Writes the sample corpus: tweets about the (made-up) Wenlow Harbour Festival, five days
// from Sunday 1 May 2011, in the 16-column tweet layout without a header, newest first as
// tweet exports come, and the festival's event list for "Get Event Time Line".
//   sample_corpus TWEETS-FILE EVENTS-FILE
// The output depends on nothing but this file: the same bytes on every machine.
//
// The corpus is built hour by hour. A background of festival chatter follows the day (quiet
// at night, busy in the afternoon and evening) and eight storylines rise and fall around
// their own hours (the lantern parade, the fireworks, the chowder cook-off, the gale, a lost
// dog and its finding, the headline concert, the regatta), each with its own words,
// hashtags, accounts, links and mood, so the time line shows bursts and the word map
// gathers each storyline's words. Every word list and sentence is written for this program.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------- deterministic random numbers

// splitmix64: fixed, portable, no library random engine whose sequence could differ.
class Random {
public:
    // The seed fixes the whole sequence, so the number and order of draws are part of the output:
    // one extra call changes the tweets generated after it.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= value < 1, 53 bits.
    double Uniform() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    // Gives 0 to n - 1. For n of 1 or less it returns 0 without drawing, so picking from a
    // one-entry list leaves the sequence where it was.
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    bool Chance(double p) { return Uniform() < p; }
    // The list must hold at least one entry: for an empty one Below returns 0 and items[0] would
    // be read out of bounds.
    template <typename T> const T &Pick(const std::vector<T> &items) { return items[static_cast<size_t>(Below(static_cast<int>(items.size())))]; }

private:
    uint64_t state_;
};

// ---------------------------------------------------------------- word lists

const std::vector<std::string> kFirstNames = {
    "jen",   "tom",   "amy",    "rob",   "kerry", "sam",    "morwenna", "jago",  "tamsin", "ollie",
    "beth",  "nick",  "hannah", "dave",  "lowen", "priya",  "marco",    "elsie", "finn",   "rosie",
    "alfie", "cerys", "danny",  "megan", "tariq", "jude",   "polly",    "kit",   "wyn",    "isla",
    "zach",  "nell",  "ravi",   "gwen",  "luke",  "sophie", "ben",      "ffion", "harry",  "lily"};
const std::vector<std::string> kLastNames = {
    "pascoe", "trelawny", "kerrow", "nance",  "penhale", "rowe",  "hocking", "bray",   "jory",   "tonkin",
    "angove", "curnow",   "pender", "vosper", "carne",   "hosken", "treloar", "symons", "oates",  "rickard",
    "blewett", "jenkin",  "moyle",  "ellery", "quick",   "paynter", "lobb",  "dunstan", "hichens", "gilbert"};
const std::vector<std::string> kHandleEndings = {"",     "x",   "_",     "99",   "2011", "uk",  "kernow",
                                                 "sails", "fan", "photo", "_art", "tweets", "7",  "88"};
// Pick gives each entry the same chance, so repeats act as weights: London holds four of the ten
// places and comes up about 40% of the time.
const std::vector<std::string> kTimeZones = {"London", "London", "London",    "London", "Dublin",
                                             "",       "",       "Edinburgh", "Amsterdam", "Eastern Time (US & Canada)"};

const std::vector<std::string> kPlaces = {"the quay",       "Fore Street", "the fish market", "Gull Point",
                                          "the north pier", "the harbour", "Chapel Steps",    "the lifeboat station",
                                          "the green",      "Smeaton's Wharf"};
const std::vector<std::string> kFoods = {"pasties", "crab rolls", "chips", "ice cream", "saffron buns", "oysters",
                                         "churros", "fudge", "cider", "mackerel baps"};
const std::vector<std::string> kGood = {"amazing", "brilliant", "gorgeous", "magic", "lovely", "fantastic", "stunning"};
// Written as escaped UTF-8 bytes, so the source file's encoding has no say in the output.
// tweetLine measures length in bytes, so an entry here takes 4 or 6 of the 140.
const std::vector<std::string> kHappyEmoji = {"\xF0\x9F\x8E\x89", "\xF0\x9F\x98\x8D", "\xF0\x9F\x91\x8F",
                                              "\xE2\x98\x80\xEF\xB8\x8F", "\xF0\x9F\x98\x8A"};
const std::vector<std::string> kSadEmoji = {"\xF0\x9F\x98\xA2", "\xF0\x9F\x98\xA9", "\xF0\x9F\x92\xA8",
                                            "\xF0\x9F\x8C\xA7\xEF\xB8\x8F", "\xF0\x9F\x98\xAC"};

// ---------------------------------------------------------------- storylines

struct Bump {
    double hour;  // hours after Sunday 1 May 2011 00:00
    // Must not be 0, as storyRate divides by it.
    double width; // standard deviation, hours
    double peak;  // tweets per hour at the top
};

// The tags, accounts, links and lines are picked from without a check, so each list needs at least
// one entry, even when no sentence has the matching slot. The bumps may be empty, which makes
// storyRate return 0.
struct Storyline {
    const char *name;
    std::vector<Bump> bumps;
    int mood;              // +1 cheerful, -1 gloomy, 0 mixed
    // Applies only once the storyline has an earlier tweet to repeat, so its first tweet is an
    // original.
    double retweets;       // share of retweets among its tweets
    // The first tag is the storyline's main one: {tag0} becomes it every time, {tag} most of the
    // time.
    std::vector<std::string> tags;     // its own hashtags (without "#")
    std::vector<std::string> accounts; // accounts its tweets mention
    std::vector<std::string> links;    // link bodies ("" for none), a scheme is added
    // The slot {tag0} gives the main tag without its "#", so the sentence writes the sign itself
    // and can put punctuation straight after: "#{tag0}!" becomes "#fireworks!".
    std::vector<std::string> lines;    // sentences with slots {place} {food} {good} {emoji} {tag} {fest} {account} {friend}
};

// Built on the first call and kept for the run. The order matters: writeTweets treats entry 0 as
// the chatter and takes its rate from chatterRate, the others' from their bumps. A bump's hour
// counts on across the days, so the gale's 55.0 is 2 * 24 + 7, Tuesday 07:00, and the concert's
// 93.5 is 3 * 24 + 21.5, Wednesday 21:30.
const std::vector<Storyline> &storylines() {
    static const std::vector<Storyline> all = {
        {"chatter",
         {},
         0,
         0.06,
         {"wenlowfest", "wenlow"},
         {"wenlowfest", "wenlowbuses"},
         {"", "", "", "", "", "wenlowfest.example/programme", "pics.example/w/", "wnlw.example/"},
         {"Queue for {food} at {place} is massive but worth it {emoji}",
          "Good morning from {place}! Sun is out {emoji} {fest}",
          "Who else is down at {place}? {fest}",
          "First time at #wenlowfest, and it is {good}",
          "Parking in Wenlow is a nightmare today, get the park and ride",
          "{account} any news on the extra buses from the station?",
          "Best {food} of my life at {place} {emoji}",
          "The whole town smells of {food} and suntan lotion",
          "Kids love the crab racing at {place} {emoji} {fest}",
          "Just bought tickets for the rest of the week {fest}",
          "Sitting on {place} with a cider watching the boats go by #wenlow",
          "{fest} stalls along {place} are {good} this year",
          "Lost my sunglasses somewhere on {place}, oh well",
          "Wenlow is packed today, never seen it this busy",
          "{friend} meet you by the lifeboat station at 3?",
          "Face painting, sea shanties and {food}. Perfect day {fest}",
          "The sea shanty choir at {place} gave me goosebumps",
          "Programme for tomorrow is out {account}"}},
        {"parade",
         {{19.0, 1.1, 70}},
         1,
         0.12,
         {"lanternparade", "wenlowfest"},
         {"wenlowfest", "mayor_penrose"},
         {"", "", "pics.example/w/", "wenlowfest.example/lanterns", "wenlowgazette.example/2011/05/01/lantern-parade"},
         {"The lantern parade is coming down {place} now {emoji}",
          "{tag} Hundreds of lanterns on the water, {good}",
          "Drums, lanterns and the whole town out for the #{tag0}",
          "The giant paper fish in the #{tag0} is {good} {emoji}",
          "Mayor Penrose opens the festival from the lifeboat slip {fest}",
          "Our kids made their own lanterns for the #{tag0}!",
          "Procession is heading for {place}, come and see {fest}",
          "Lanterns everywhere on {place} {emoji} {tag}",
          "{account} what a way to open the festival! #{tag0}.",
          "Never seen the harbour so bright, the lantern parade is {good}"}},
        {"fireworks",
         {{22.3, 0.55, 115}},
         1,
         0.10,
         {"fireworks", "wenlowfest"},
         {"wenlowfest"},
         {"", "", "pics.example/w/", "vids.example/v/"},
         {"Fireworks over the bay!!! {emoji}",
          "#{tag0} from {place} are {good}",
          "That last rocket over Gull Point was huge {emoji} {fest}",
          "Whole harbour going ooh and aah at the #{tag0}",
          "Fireworks reflected in the water, {good} {emoji}",
          "Best fireworks Wenlow has ever done {fest}",
          "Dog hiding under the sofa because of the #{tag0} lol",
          "Watching the fireworks from the boat, {good} #{tag0}!"}},
        {"chowder",
         {{36.5, 1.5, 50}},
         1,
         0.08,
         {"chowderoff", "wenlowfest"},
         {"wenlowfest", "wenlowfishmarket"},
         {"", "", "wenlowgazette.example/2011/05/02/chowder-cook-off", "pics.example/w/"},
         {"Chowder cook-off at the fish market, the judges look nervous {tag}",
          "Tasted twelve chowders in one hour {emoji} #{tag0},",
          "Mrs Kerrow wins the #{tag0} again! Smoked haddock and saffron",
          "{account} the crab chowder on stall six was {good}",
          "Judges are tasting now {tag} {fest}",
          "The queue for the chowder tasting goes right round the fish market",
          "Chowder recipe from the winning stall is on the board by the market {emoji}",
          "#{tag0} winner announced: Tamsin Kerrow for the third year running"}},
        {"gale",
         {{55.0, 3.0, 55}, {64.0, 1.6, 70}},
         -1,
         0.25,
         {"galewarning", "wenlowweather"},
         {"wenlowferries", "wenlowcoastguard", "wenlowfest"},
         {"", "wenlowgazette.example/2011/05/03/gale-warning", "wenlowferries.example/status",
          "metwatch.example/warnings/sw", "pics.example/w/"},
         {"Gale warning for the whole coast today {tag} {emoji}",
          "{account} all ferries to the islands cancelled until further notice",
          "Wind has ripped the roof off the craft marquee on {place} {emoji}",
          "Coastguard asking everyone to keep off the north pier #{tag0}!",
          "Rain coming sideways down {place}, festival stalls packing up {emoji}",
          "Are the ferries running tomorrow {account}?",
          "The beer tent marquee has collapsed, nobody hurt thankfully {tag}",
          "Waves over the harbour wall, stay safe everyone {tag}",
          "Afternoon events cancelled because of the gale {fest}",
          "{tag} Trees down on the road out of Wenlow, take care",
          "Stuck on the quay waiting for news on the ferry {emoji}",
          "Flood boards up on Fore Street, the gale is getting worse"}},
        {"lost dog",
         {{68.5, 1.4, 42}},
         -1,
         0.45,
         {"findbiscuit", "wenlow"},
         {"wenlowfest", "wenlowcoastguard"},
         {"", "", "pics.example/w/"},
         {"LOST DOG: Biscuit, a little brown spaniel, ran off near {place} in the storm. Please share {tag}",
          "Please keep an eye out for Biscuit the spaniel, last seen near {place} #{tag0}!",
          "Biscuit is scared of thunder and ran from the quay, please share {tag}",
          "Out searching {place} with torches for the missing spaniel {tag}",
          "Poor Biscuit, hope that little dog turns up safe {emoji}",
          "{account} can the stage announcers mention the missing spaniel? {tag}"}},
        {"found dog",
         {{81.5, 1.2, 60}},
         1,
         0.40,
         {"findbiscuit", "wenlow"},
         {"wenlowcoastguard", "wenlowfest"},
         {"", "pics.example/w/", "wenlowgazette.example/2011/05/04/biscuit-found"},
         {"BISCUIT IS FOUND! The spaniel was asleep in a lobster pot on {place} {emoji} {tag}",
          "Biscuit found safe and well, thank you everyone who shared #{tag0}!",
          "The lifeboat crew found the missing spaniel, what a town {emoji}",
          "{account} thank you for finding Biscuit! {tag}",
          "Spaniel found in a lobster pot, only in Wenlow {emoji} {tag}",
          "Best news of the festival, Biscuit the spaniel is home {tag}"}},
        {"concert",
         {{93.5, 1.3, 90}},
         1,
         0.12,
         {"driftwoodlive", "wenlowfest"},
         {"driftwoodsisters", "wenlowfest"},
         {"", "", "pics.example/w/", "vids.example/v/", "driftwoodsisters.example/tour"},
         {"The Driftwood Sisters on the main stage {emoji} {tag}",
          "{account} that harmony in the second song, I am in pieces",
          "Whole crowd singing along to Salt Roads {tag}",
          "Encore! Encore! {tag} {emoji}",
          "The Driftwood Sisters closing with a sea shanty, {good} {fest}",
          "Main stage on {place} is rammed for the Driftwood Sisters",
          "Best gig I have ever been to #{tag0}.",
          "#{tag0} setlist: Salt Roads, Lantern Light, Gull's Lament, and a new song"}},
        {"regatta",
         {{110.0, 2.0, 60}, {115.0, 1.2, 40}},
         1,
         0.10,
         {"wenlowregatta", "wenlowfest"},
         {"wenlowfest", "wenlowsailing"},
         {"", "", "pics.example/w/", "wenlowsailing.example/results",
          "wenlowgazette.example/2011/05/05/regatta"},
         {"Regatta boats lining up off Gull Point {tag} {emoji}",
          "{account} what time is the last race of the #{tag0}?",
          "Gull's Wing takes the regatta trophy by a boat length!",
          "Sails everywhere in the bay for the #{tag0} {emoji}",
          "The gig rowing race at the regatta was so close",
          "#{tag0} results are up, well done to every crew",
          "Closing ceremony on {place}, sad it is over {fest}",
          "Goodbye Wenlow, see you next year #{tag0}!"}},
    };
    return all;
}

// ---------------------------------------------------------------- users

struct User {
    // makeUsers fills this struct with braced lists, so the member order is the order of the
    // values there; swapping two counts would still compile and mix up the output columns.
    std::string handle, name, timeZone;
    int followers = 0, following = 0, lists = 0, statuses = 0;
};

// Changes only a to z, whatever the locale; an empty string or any other first character comes
// back as it was.
std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Returns the nine town accounts first, in list order, then invented people until there are count
// users. Other functions rely on these positions: official() takes entries 0 and 1, and someone()
// starts after the ninth.
std::vector<User> makeUsers(Random &random, int count) {
    std::vector<User> users;
    // The town's own accounts tweet most.
    const std::array<std::pair<const char *, const char *>, 9> official = {{{"wenlowfest", "Wenlow Harbour Festival"},
                                                                            {"wenlowgazette", "The Wenlow Gazette"},
                                                                            {"wenlowferries", "Wenlow Ferries"},
                                                                            {"wenlowcoastguard", "Wenlow Coastguard"},
                                                                            {"driftwoodsisters", "The Driftwood Sisters"},
                                                                            {"mayor_penrose", "Ann Penrose"},
                                                                            {"wenlowfishmarket", "Wenlow Fish Market"},
                                                                            {"wenlowsailing", "Wenlow Sailing Club"},
                                                                            {"wenlowbuses", "Wenlow Buses"}}};
    // Values in braces are evaluated left to right, so the four draws for an account come in a
    // fixed order; as plain function arguments their order would be up to the compiler.
    for (const auto &[handle, name] : official)
        users.push_back({handle, name, "London", 2000 + random.Below(9000), 200 + random.Below(800),
                         40 + random.Below(200), 1500 + random.Below(8000)});
    std::map<std::string, int> taken;
    // Runs until enough distinct handles have turned up, so count has to stay well below what 40
    // first names, 30 last names and 14 endings can form.
    while (static_cast<int>(users.size()) < count) {
        const std::string first = random.Pick(kFirstNames), last = random.Pick(kLastNames);
        // "jen" and "pascoe" give "jen_pascoe" or "jenpas", at even odds, before the ending is
        // added.
        std::string handle = random.Chance(0.5) ? first + "_" + last : first + last.substr(0, 3);
        handle += random.Pick(kHandleEndings);
        // The counter is 0 on a handle's first appearance, which lets it through; a repeat is
        // skipped with its draws already used up.
        if (taken[handle]++) continue;
        const double fame = random.Uniform();
        // Squaring fame keeps most people small: fame 0 gives exp(2.5), cut to 12 followers; 0.5
        // gives exp(3.75), cut to 42; only values near 1 approach exp(7.5), about 1,800.
        const int followers = static_cast<int>(std::exp(2.5 + 5.0 * fame * fame));
        users.push_back({handle, capitalised(first) + " " + capitalised(last), random.Pick(kTimeZones), followers,
                         30 + random.Below(900), followers / 80, 50 + random.Below(12000)});
    }
    return users;
}

// Must match the length of the official list in makeUsers: smaller, and town accounts would turn
// up among the crowd; larger, and the first people generated would never be picked.
constexpr size_t kOfficialAccounts = 9; // the first users: the festival, the paper, the town's services

// One of the crowd, by a long tail: a few people tweet a lot, most a little.
const User &someone(Random &random, const std::vector<User> &users) {
    // The power bends an even draw towards 0, the front of the crowd: 0.5 becomes about 0.287,
    // which with 520 users leads to index 9 + 146 = 155. About half of the picks thus fall on the
    // first 147 of 511 people.
    const double u = std::pow(random.Uniform(), 1.8);
    // Needs more users than kOfficialAccounts, as the unsigned subtraction would wrap around with
    // fewer.
    const size_t k = kOfficialAccounts + static_cast<size_t>(u * static_cast<double>(users.size() - kOfficialAccounts));
    return users[std::min(k, users.size() - 1)];
}

// The festival or the paper, which post most of the links.
const User &official(Random &random, const std::vector<User> &users) { return users[random.Chance(0.5) ? 0 : 1]; }

// ---------------------------------------------------------------- tweets

const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string code(Random &random, int length) {
    std::string s;
    // sizeof counts the string's closing zero byte, so one is taken off to keep that byte from
    // being picked.
    for (int i = 0; i < length; ++i) s += kAlphabet[random.Below(static_cast<int>(sizeof kAlphabet) - 1)];
    return s;
}

std::string link(Random &random, const std::string &body) {
    std::string url = body;
    // "pics.example/w/" gets a code of five to seven characters, while a body without the final
    // slash is used as it stands.
    if (!url.empty() && url.back() == '/') url += code(random, 5 + random.Below(3)); // photos, clips, short links
    return (random.Chance(0.08) ? "https://" : "http://") + url; // as in 2011: https now and then
}

std::string hashtag(const std::string &tag) { return "#" + tag; }

// A tweet that ends with a hashtag often gets punctuation after it, as people write.
void punctuateLastTag(Random &random, std::string &text) {
    static const std::vector<std::string> marks = {"!", ".", "!!", "?", "!!!"};
    const size_t blank = text.rfind(' ');
    const size_t word = blank == std::string::npos ? 0 : blank + 1;
    // The test of the last character passes over a tag that already has its mark, such as
    // "#fireworks!". The chance comes last, so a number is drawn only for a text that qualifies.
    // The cast is needed because isalnum is undefined for negative values, which emoji bytes are
    // where char is signed.
    if (word < text.size() && text[word] == '#' && std::isalnum(static_cast<unsigned char>(text.back())) &&
        random.Chance(0.3))
        text += random.Pick(marks);
}

// Now and then a word in front or behind, so that no sentence comes out the same too often.
void vary(Random &random, std::string &text) {
    static const std::vector<std::string> openers = {"Wow.", "Honestly,", "omg", "Right,", "So,", "Ha!", "Well,"};
    static const std::vector<std::string> closers = {"lol", "x", "haha", "just saying", "xx"};
    if (random.Chance(0.08)) {
        // With a comma, "Who else" becomes "So, who else", while "LOST DOG" keeps its capitals
        // because its second letter is not lower case. An opener without a comma, such as "Wow."
        // or "omg", leaves the sentence as it is.
        const std::string &opener = random.Pick(openers);
        // "Honestly, tasted ...": a sentence's capital goes after a comma, not a name's.
        if (opener.back() == ',' && text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
            std::islower(static_cast<unsigned char>(text[1])) && text.compare(0, 7, "Wenlow ") != 0 &&
            text.compare(0, 5, "Mayor") != 0 && text.compare(0, 3, "The") != 0)
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        text = opener + " " + text;
    }
    // The closer becomes the last word, so punctuateLastTag then leaves a tag in front of it
    // alone.
    if (random.Chance(0.08)) text += " " + random.Pick(closers);
}

void replaceAll(std::string &text, std::string_view slot, const std::string &value) {
    // The search goes on behind the inserted value, so a value that itself contained the slot
    // could not make the loop endless.
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size()))
        text.replace(at, slot.size(), value);
}

// Turns a template into a sentence by replacing its slots; text is a copy, so the storyline's
// template stays intact for the next pick.
std::string fill(Random &random, const Storyline &story, const std::vector<User> &users, std::string text) {
    const std::string &own = story.tags.front();
    replaceAll(text, "{tag0}", own);
    // Hashtag slots before the others, so that their own "#" is not doubled.
    while (text.find("{tag}") != std::string::npos) {
        // Each {tag} is drawn on its own, whereas the slots handled by replaceAll share one value
        // per sentence. With two tags in a storyline the main one comes up 0.8 + 0.2 / 2 = 90% of
        // the time. The 5 below is the length of "{tag}".
        const size_t at = text.find("{tag}");
        text.replace(at, 5, hashtag(random.Chance(0.8) ? own : random.Pick(story.tags)));
    }
    while (text.find("{fest}") != std::string::npos) {
        const size_t at = text.find("{fest}");
        text.replace(at, 6, hashtag(random.Chance(0.85) ? "wenlowfest" : "wenlow"));
    }
    // From here on a value is drawn for each slot name whether or not the sentence contains it, so
    // adding or removing such a slot in a template does not shift the random sequence.
    replaceAll(text, "{place}", random.Pick(kPlaces));
    replaceAll(text, "{food}", random.Pick(kFoods));
    replaceAll(text, "{good}", random.Pick(kGood));
    replaceAll(text, "{account}", "@" + random.Pick(story.accounts));
    replaceAll(text, "{friend}", "@" + someone(random, users).handle);
    replaceAll(text, "{emoji}", random.Pick(story.mood < 0 ? kSadEmoji : kHappyEmoji));
    return text;
}

// The time stays a number beside the finished text, so that writeTweets can sort by it before
// dateText spells it out.
struct Tweet {
    long long second; // after Sunday 1 May 2011 00:00:00
    std::string line; // without the date
};

// Takes seconds from 0 to the end of May, as the day number goes straight into the date. For
// example 336600 is day 3, and 93 hours % 24 leaves 21 with 30 minutes over: "Wed May 04 21:30:00
// +0000 2011".
std::string dateText(long long second) {
    // Starts with Sunday because second 0 falls on one.
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const long long day = second / 86400;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s May %02lld %02lld:%02lld:%02lld +0000 2011", days[day % 7], day + 1,
                  second / 3600 % 24, second / 60 % 60, second % 60);
    return buffer;
}

// Tweets per hour of the chatter by the hour of the day: quiet at night, busiest in the
// afternoon and evening.
double chatterRate(int hourOfDay) {
    // Indexed without a check, so hourOfDay must be 0 to 23. The entries add up to about 180
    // tweets a day.
    static const double rate[24] = {2, 1, 0.5, 0.3, 0.3, 0.5, 1.5, 4,  7,  9,  11, 12,
                                    13, 13, 12, 11, 11, 12, 13, 13, 12, 10, 7,  4};
    return rate[hourOfDay];
}

double storyRate(const Storyline &story, double hour) {
    double rate = 0;
    for (const Bump &b : story.bumps) {
        const double z = (hour - b.hour) / b.width;
        rate += b.peak * std::exp(-0.5 * z * z);
    }
    return rate;
}

// Composes one tweet and returns its columns joined by tabs. The list in recent is the storyline's
// memory: an original is added to it and a retweet quotes from it, so calls for a storyline must
// come in time order, or a tweet could quote a later one.
std::string tweetLine(Random &random, const Storyline &story, const std::vector<User> &users,
                      std::vector<std::pair<std::string, std::string>> &recent, long long id) {
    const User *author = &someone(random, users);
    std::string text;
    // Testing for an empty list first protects the pick from the last twelve, which needs at least
    // one entry.
    if (!recent.empty() && random.Chance(story.retweets)) {
        // A retweet of one of the storyline's last tweets.
        const auto &[handle, original] = recent[recent.size() - 1 - static_cast<size_t>(random.Below(static_cast<int>(std::min<size_t>(recent.size(), 12))))];
        // A retweet is not added to recent, so "RT" prefixes never pile up.
        text = "RT @" + handle + ": " + original;
    } else {
        // Drafts a sentence up to eight times until one fits into 140 bytes; if none does, the
        // last one goes on and is cut further down.
        for (int attempt = 0; attempt < 8; ++attempt) {
            text = fill(random, story, users, random.Pick(story.lines));
            // The order counts: vary may add a closing word, punctuateLastTag then looks at the
            // last word, and the link follows both so that it does not hide a final tag from that
            // check.
            vary(random, text);
            punctuateLastTag(random, text);
            const std::string &body = random.Pick(story.links);
            if (!body.empty()) {
                text += " " + link(random, body);
                if (random.Chance(0.25)) author = &official(random, users);
            }
            if (text.find("#wenlowfest") == std::string::npos && random.Chance(0.12))
                text = hashtag("wenlowfest") + " " + text; // a tag in front
            if (text.size() <= 140) break;
        }
        // Stored only now, when the author is settled, so that a later "RT @" names the account
        // the original appears under.
        recent.emplace_back(author->handle, text);
    }
    // Retweets get here too: "RT @wenlowfest: " adds 16 bytes, so a 130-byte original grows to
    // 146.
    if (text.size() > 140) { // whole words, never half a character
        // Looks back from index 140, so at most 140 bytes remain. In UTF-8 a blank is never part
        // of a longer character, so the cut falls between characters. A text with no blank up to
        // there becomes empty.
        const size_t blank = text.rfind(' ', 140);
        text.resize(blank == std::string::npos ? 0 : blank);
    }

    // Mixed storylines keep these scores, 1 to 3 and -1 to -3. Cheerful ones draw again for 2 to 5
    // and -1 to -2, gloomy ones for 1 to 2 and -2 to -5, so a cheerful total never drops below 0
    // and a gloomy one never rises above it.
    int positive = 1 + random.Below(3), negative = -1 - random.Below(3);
    if (story.mood > 0) {
        positive = 2 + random.Below(4);
        negative = -1 - random.Below(2);
    } else if (story.mood < 0) {
        positive = 1 + random.Below(2);
        negative = -2 - random.Below(4);
    }
    // About 85% get 0. For the rest the inner Chance runs first, since it sets the bound: one in
    // five may reach 200, the others 12.
    const int retweeted = random.Chance(0.85) ? 0 : 1 + random.Below(random.Chance(0.2) ? 200 : 12);
    std::string line;
    // Fifteen fields, which make sixteen columns with the date written in front; two stay empty to
    // hold their place. Nothing is escaped, so a tab or line break in a word list would shift the
    // columns after it.
    line += author->handle + '\t' + text + '\t' + std::to_string(id) + '\t' + author->name + '\t' +
            std::to_string(author->followers) + '\t' + std::to_string(author->following) + '\t' +
            std::to_string(author->lists) + '\t' + author->timeZone + '\t' + "" + '\t' +
            std::to_string(author->statuses) + '\t' + std::to_string(retweeted) + '\t' + "" + '\t' +
            std::to_string(positive) + '\t' + std::to_string(negative) + '\t' + std::to_string(positive + negative);
    return line;
}

bool writeTweets(const char *path) {
    // One generator serves users and tweets, users first, so changing the number of users alters
    // the tweets too.
    Random random(20110501);
    const std::vector<User> users = makeUsers(random, 520);
    const std::vector<Storyline> &stories = storylines();
    std::vector<std::vector<std::pair<std::string, std::string>>> recent(stories.size());
    std::vector<Tweet> tweets;
    constexpr int kHours = 5 * 24;
    for (int hour = 0; hour < kHours; ++hour) {
        for (size_t s = 0; s < stories.size(); ++s) {
            const Storyline &story = stories[s];
            // Bumps are read at the middle of the hour, as the rate stands for the whole of it.
            const double expected = s == 0 ? chatterRate(hour % 24) : storyRate(story, hour + 0.5);
            // Adding a draw between 0 and 1 before cutting off the fraction rounds at random but
            // keeps the average: 0.3 gives one tweet in about 30% of cases, and 107.6 gives 107 or
            // 108.
            const int count = static_cast<int>(expected + random.Uniform());
            std::vector<long long> seconds;
            for (int k = 0; k < count; ++k) seconds.push_back(hour * 3600LL + random.Below(3600));
            // The seconds are drawn in any order, but tweetLine has to see them ascending for its
            // retweets to follow their originals.
            std::sort(seconds.begin(), seconds.end());
            for (long long second : seconds) {
                // A second weighs 1000, so a later second gives a larger id, and the running count
                // tells apart tweets of the same second. At second 68400 with 150 tweets held,
                // 68,400,150 is added to the base.
                const long long id = 64600000000000000LL + second * 1000 + static_cast<long long>(tweets.size() % 1000);
                tweets.push_back({second, tweetLine(random, story, users, recent[s], id)});
            }
        }
    }
    // Stable, so tweets of the same second keep the order they were made in, whatever sorting
    // method the library uses.
    std::stable_sort(tweets.begin(), tweets.end(), [](const Tweet &a, const Tweet &b) { return a.second > b.second; });
    std::ofstream out(path, std::ios::binary);
    for (const Tweet &t : tweets) out << dateText(t.second) << '\t' << t.line << '\n';
    // Also false when the file could not be opened, since a stream in a failed state ignores the
    // writes.
    return static_cast<bool>(out);
}

// Day/month/four-digit year and the time, a tab, the event; lines end CR LF.
bool writeEvents(const char *path) {
    // Oldest first, the reverse of the tweets. These times are separate from the bumps in
    // storylines(), so moving a storyline means changing its event as well: the concert's 21:00 on
    // 4 May is hour 93, close to its bump at 93.5.
    static const char *events[] = {
        "01/05/2011 18:30:00\tLantern parade sets off from the lifeboat slip",
        "01/05/2011 22:00:00\tFireworks over the bay",
        "02/05/2011 12:00:00\tChowder cook-off at the fish market",
        "03/05/2011 06:00:00\tGale warning for the coast; ferries cancelled",
        "03/05/2011 15:30:00\tCraft marquee roof blown off; afternoon events cancelled",
        "03/05/2011 20:00:00\tBiscuit the spaniel reported missing",
        "04/05/2011 09:00:00\tBiscuit found safe by the lifeboat crew",
        "04/05/2011 21:00:00\tThe Driftwood Sisters on the main stage",
        "05/05/2011 13:00:00\tRegatta races in the bay",
        "05/05/2011 19:00:00\tClosing ceremony on the quay",
    };
    // Binary mode keeps Windows from turning the "\n" of each CR LF into a second CR LF.
    std::ofstream out(path, std::ios::binary);
    for (const char *e : events) out << e << "\r\n";
    return static_cast<bool>(out);
}

} // namespace

// Exit code 2 means wrong arguments, 1 a file that could not be written. Existing files are
// overwritten, and the tweets file stays in place when the events file then fails.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sample_corpus TWEETS-FILE EVENTS-FILE\n");
        return 2;
    }
    if (!writeTweets(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    if (!writeEvents(argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
