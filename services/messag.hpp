#pragma once
// The message module: a buffer of 24 lines of 80 characters, filled line by line and through
// fields marked by runs of "$", emitted to a listing unit with a margin of stars that shows the
// severity.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::services {

inline constexpr int MSG_LINES = 24;
inline constexpr int MSG_WIDTH = 80;

struct MessageModule {
  // set by MESSAG
  int unit = 0;
  int nstars = 0, mstaru = 0, lstaru = 0;
  int iwar = 2, ierr = 4;
  bool initialised = false;
  std::array<int, 11> suppressed{};
  // the message being composed
  std::vector<std::string> lines;     // each 80 characters
  int cursor = 1;                     // 1 .. 1920 over the lines read one after the other
  bool abort = true;                  // cleared by MSGERR("NO ABORT") for one report
  // output path
  std::string first_line;             // first line of the message being written
  bool first_pending = true;
  int unit_open = -1;                 // -1 not yet asked, 0 not open, 1 open
};
extern MessageModule message_module;  // a test starts with message_module = {}

void MESSAG(int unit, int& nstars, int& mstaru);
void MSGDSU(int lstaru);
void MSGSEV(int ierr, int iwar);
void MSGLVL(std::string_view option, int level);
void MSGICK(int flag);

void MSGPUT(std::string_view text);
void MSGTXT(int blanks, std::string_view text);
void MSGINT(int blanks, int value);
void MSGNUM(int value);
void MSGSTR(std::string_view text);
void MSGOPR(int status);
void FINDLC(int& line, int& column, int& width, int& decimals, std::string& type);
void MSGGET(std::string& text, int& length);
void MSGCLR();

void MSGUSE(int isev);
void MSGERR(std::string_view routine, std::string_view text, int value);
[[noreturn]] void MSGSYS(std::string_view routine);
void MSGOUT(int code, int routing, std::string_view text);
void MSGLIS(std::string_view text);

}  // namespace kelvo::services
