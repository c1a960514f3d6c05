<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="utf-8">
<title>Kelvarra – hráči online</title>
<link rel="stylesheet" href="/style.css">
</head>
<body>
<header><h1>Hráči online</h1></header>
<main>
<p>Právě hrají 4 hráči.</p>
<table>
<tr><th>Jméno</th><th>Úroveň</th><th>Rasa</th><th>Povolání</th><th>Oblast</th></tr>
<tr><td>Šárka</td><td>60</td><td>Noční elf</td><td>Druid</td><td>Moonglade</td></tr>
<tr><td>Bořivoj</td><td>58</td><td>Trpaslík</td><td>Paladin</td><td>Ironforge</td></tr>
<tr><td>Žofie</td><td>34</td><td>Člověk</td><td>Mág</td><td>Stranglethorn Vale</td></tr>
<tr><td>Ctibor</td><td>12</td><td>Gnóm</td><td>Zloděj</td><td>Dun Morogh</td></tr>
</table>
</main>
</body>
</html>
