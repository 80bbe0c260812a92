// Injected by browser_check.cmake into a copy of a judged page (the page itself has no script):
// writes the widths of the solutions' table box, its content and the page onto <body> for the
// dumped DOM to carry out.
(function () {
    var box = document.querySelector("#judge .scroll");
    var root = document.documentElement;
    document.body.setAttribute("data-fit", "content=" + (box ? box.scrollWidth : -1) + " box=" +
        (box ? box.clientWidth : -1) + " page=" + root.scrollWidth + " window=" + root.clientWidth);
})();
