#pragma once
// The TLS rules of every connection the program opens through libcurl (the mail report's and
// the report address's): the peer's certificate and host name verified, TLS 1.2 at least, the
// authorities of a given PEM file alone, or the system's store.

#include <curl/curl.h>

#include <string>

namespace rezerv {

// Sets those rules on the handle. ca_file: the PEM file of the trusted authorities (the mail's
// SMTPCAFile); empty for the system's store (on Windows handed to curl as ours, so that curl
// checks the chain and the name itself).
void UseVerifiedTls(CURL* curl, const std::string& ca_file);

}  // namespace rezerv
