<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="utf-8">
<title>Kelvarra – aktuality</title>
<link rel="stylesheet" href="/style.css">
</head>
<body>
<header><h1>Kelvarra – aktuality</h1></header>
<main>
<article>
<h2>Nový patch pro KvR Pack</h2>
<p class="datum">12. 12. 2026</p>
<p>Vyšla nová verze balíčku doplňků. Klient vám ji nabídne při příští kontrole, nebo ji najdete v menu Hra → Zkonrolovat Patch.</p>
</article>
<article>
<h2>Zimní událost v Ironforge</h2>
<p class="datum">5. 12. 2026</p>
<p>Přijďte o víkendu na náměstí. Čeká vás soutěž, koledy a odměny pro všechny účastníky.</p>
</article>
<article>
<h2>Údržba serveru</h2>
<p class="datum">28. 11. 2026</p>
<p>Ve čtvrtek od 6:00 do 8:00 proběhne pravidelná údržba. Děkujeme za trpělivost.</p>
</article>
</main>
</body>
</html>
