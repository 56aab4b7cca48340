// A question with answers of its own (more than the yes and cancel of Base.ask). Each
// answer is {label, run, gold}; the answer at index first takes the focus, so Enter gives
// the safe one. The close button and Escape answer nothing.
var Question = (function () {
  "use strict";

  function ask(title, text, answers, first) {
    Base.$("qTitle").textContent = title || "";
    Base.$("qText").textContent = text || "";
    var row = Base.$("qBtns");
    row.textContent = "";
    answers.forEach(function (a, i) {
      var b = document.createElement("button");
      b.type = "button";
      b.className = a.gold ? "btn btn--gold" : "btn";
      b.textContent = a.label;
      if (i === (first || 0)) b.setAttribute("data-first", "");
      b.addEventListener("click", function () {
        Base.close("qDlg");
        if (typeof a.run === "function") a.run();
      });
      row.appendChild(b);
    });
    Base.open("qDlg");
  }

  return { ask: ask };
})();
