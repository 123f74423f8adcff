#pragma once
// One mail message and its text on the wire (RFC 5322 with MIME, base64 body).

#include <string>
#include <vector>

#include "platform/date_time.h"

namespace rezerv {

// The display name, the subject and the body lines are bytes in Charset.
struct MailMessage {
  std::string FromAddress;               // envelope sender and From; empty: the null sender <>
  std::string FromName;                  // display name of From
  std::vector<std::string> ToAddress;    // recipients; empty entries are none
  std::string Subject;                   // empty: no Subject header
  std::vector<std::string> Body;         // lines
  std::string Charset = "windows-1251";  // the charset label of the texts above
  platform::DateTime Date;               // the Date header (local time)
};

// The message as sent after DATA: Date, Message-ID, MIME-Version, From, To (the addresses of
// to), Subject, Content-Type and the base64 body, lines ending in CR LF, header lines folded
// within 78 characters. The display name and the subject go as RFC 2047 encoded words in
// Charset: a name or subject that fits one word (45 bytes of KOI8-R, 42 of Windows-1251) is one
// word; a longer one is cut only after a blank where it can be.
std::string ComposeMessage(const MailMessage& message, const std::vector<std::string>& to);

}  // namespace rezerv
