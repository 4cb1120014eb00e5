#pragma once
// The signed-in learner's preferences (speech sensitivity, intro prompts, extended course and its
// name) kept in the first Preferences record of the learner's file, two further settings kept in
// the settings stores, the speech sensitivity applied to the recognizer, and the statistics entry
// of a sign-in. The learner's data is reached through the main frame's InfoManager.
#include <functional>
#include <string>

#include "data/UserRecords.h"

class InfoManager;

// The main frame's InfoManager, or null without a frame.
InfoManager* GetUserInfoManager();

// Fills `record` from the learner's preferences (defaults when there are none) and sets its sign-in
// name to the learner's name; 0 for a null record or without an InfoManager, else 1.
int GetUserPreferences(CDATAUsrPreferences* record);
// Replaces the learner's preferences with `record` (taking it) and saves the learner's file at once;
// 0 for a null record, else 1 (also when nothing could be stored).
int SetUserPreferences(CDATAUsrPreferences* record);

// The learner's course (0 none, 2 travel, 3 business, 4 everyday), -1 without an InfoManager.
int GetUserCourse();
// The course name the progress export stored; empty when none.
std::string GetUserCourseName();
// 1 when the course was stored, 0 when the preferences could not be read.
int SetUserCourse(int course);

// Kinds: 0 speech sensitivity (1 to 3), 1 intro prompt (0 or 1), 2 broadcast flag (the machine's
// settings), 3 exit-dialog choice (the user's settings). -1 when it cannot be read.
int GetPreference(int kind);
// Nothing for a negative value. Writes to the machine's settings fail quietly: they are read-only.
void SetPreference(int kind, int value);

// Sets the recognizer's rejection to level + 35 and stores the sensitivity (1 for -10, 2 for 0, 3 for
// 10, 1 for any other level).
void SetSpeechLevel(int level);
// Where SetSpeechLevel sends the recognizer's parameter (id, value): the speech server by default;
// tests put a recorder here. An empty function restores the default.
using SpeechParameterSink = std::function<void(int id, int value)>;
void SetSpeechParameterSink(SpeechParameterSink sink);

// One statistics entry of the learner, saved at once.
void RecordStatistics(int first, int second, const std::string& text, int third);

// The program's own key in the user's settings: the "SOFTWARE" text, the maker's key and the
// application's name; the sign-in remembers the last learner under it.
std::string AppProfileKeyPath();
std::string GetAppProfileString(const std::string& valueName);
// False when the user's settings could not be written.
bool WriteAppProfileString(const std::string& valueName, const std::string& value);
