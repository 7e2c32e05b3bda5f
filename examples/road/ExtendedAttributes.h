// The extended attributes that a replaced file hands on to the file that replaces it: its access ACL
// (system.posix_acl_access, which says who else may read and write it), the user's own attributes
// (user.*) and the superuser's (trusted.*, which only the superuser sees). The security modules'
// labels (security.*) are not carried: the system gives the new file its own, and file capabilities
// are privileges that new contents must not inherit, as the set-user-ID bit is not kept.
#pragma once

#include <string>

namespace Road {

// Gives the open file `to` the carried attributes of the file at `from` (a path the system follows):
// the access ACL it has, or none when `from` has none (`to` may have inherited its folder's default
// ACL). Returns an empty string when every one was carried, else what could not be done, such as
// "its extended attribute user.origin cannot be kept: Operation not supported".
std::string carryExtendedAttributes(const std::string& from, int to);

} // namespace Road
