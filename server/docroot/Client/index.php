<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="utf-8">
<title>Kelvarra client</title>
<link rel="stylesheet" href="/style.css">
</head>
<body>
<header><h1>Kelvarra client</h1></header>
<main>
<p>Klient pro hráče Kelvarry: nastaví realmlist, spustí hru a pohlídá nové verze klienta i balíčku doplňků.</p>
<ul>
<li><a href="/aktuality.php">Aktuality</a></li>
<li><a href="/client/online/stat.php">Hráči online</a></li>
</ul>
<p>Dotazy a připomínky: tolvane@kelvarra.cz</p>
</main>
</body>
</html>
