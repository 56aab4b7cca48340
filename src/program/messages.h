// Every message the program shows its user, in one table. A reply's error and a guest
// batch's failures take only a Message, and a Message is made only from text fixed when
// the program is built, so no text of the system (a path, an error's description) can
// reach the page. Results that carry their error as text are read back through
// userMessage.
#pragma once
#include <string_view>

namespace app {

class Message {
 public:
  consteval explicit Message(const char* text, const char* code = "") : text_(text), code_(code) {}
  constexpr const char* text() const { return text_; }
  // A stable ASCII name for a message the page acts on (not only shows), sent beside it;
  // empty for the others.
  constexpr const char* code() const { return code_; }
  bool operator==(const Message& other) const { return std::string_view(text_) == other.text_; }
  bool operator==(std::string_view text) const { return text == text_; }

 private:
  const char* text_;
  const char* code_;
};

// --- requests --------------------------------------------------------------------
inline constexpr Message kBadInput{"המידע שנשלח לא תקין"};
inline constexpr Message kBadLink{"קישור לא תקין"};

// --- work data, draft, preferences and backups ------------------------------------
inline constexpr Message kSaveFailed{"השמירה לא הצליחה"};
// The page reloads the work document and sends its edits again on this one.
inline constexpr Message kSavedElsewhere{
    "העבודה נשמרה בינתיים מחלון אחר. טענו את העבודה מחדש לפני שממשיכים", "saved-elsewhere"};
inline constexpr Message kPrefsFailed{"שמירת ההגדרות לא הצליחה"};
inline constexpr Message kNotFound{"לא נמצא"};

// --- outputs ------------------------------------------------------------------------
inline constexpr Message kPDFFailed{
    "שמירת ה-PDF לא הצליחה. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\"."};
inline constexpr Message kPNGFailed{"שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF."};
inline constexpr Message kPDFNoBrowser{
    "לשמירה כ-PDF צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft Edge, או להשתמש "
    "ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\"."};
inline constexpr Message kPNGNoBrowser{
    "לשמירה כתמונה צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft Edge מהאתר של "
    "Microsoft ולנסות שוב."};
inline constexpr Message kWordFailed{"שמירת קובץ ה-Word לא הצליחה"};

// --- guest batches --------------------------------------------------------------------
inline constexpr Message kNoGuests{"ברשימת האורחים אין אף שם."};
inline constexpr Message kTooMany{"ניתן להכין עד 1,000 כרטיסים בבת אחת."};
inline constexpr Message kNoBatch{"ההכנה הזאת כבר לא פעילה."};
inline constexpr Message kNoFolder{"לא ניתן ליצור תיקייה לכרטיסים בתיקיית הפלט."};
inline constexpr Message kPDFNotMade{"שמירת ה-PDF לא הצליחה."};
inline constexpr Message kCardFailed{"הכרטיס של האורח הזה לא נוצר."};
inline constexpr Message kNoName{"אין שם לאורח הזה."};
inline constexpr Message kBatchNoBrowser{
    "להכנת הכרטיסים צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft Edge מהאתר של "
    "Microsoft ולנסות שוב."};

// --- pages and start-up ---------------------------------------------------------------
inline constexpr Message kKitGone{"החלון הזה כבר לא פעיל. אפשר לפתוח אותו שוב מהתוכנה."};
inline constexpr Message kCannotStart{"התוכנה לא הצליחה להיפתח. נסו להפעיל מחדש את המחשב."};
inline constexpr Message kNoBrowserAtStart{
    "לא נמצא במחשב דפדפן Edge או Chrome, ובלעדיו אי אפשר לשמור הזמנות כתמונה או כ-PDF. "
    "אפשר להתקין את Microsoft Edge מהאתר של Microsoft ואז לפתוח את Velitrum שוב. "
    "בינתיים Velitrum נפתחת בדפדפן הרגיל של המחשב."};

// The message of the table whose text is text, or fallback when text is none of them (a
// system's error text, which the user is never shown).
Message userMessage(std::string_view text, Message fallback);

}  // namespace app
